// The triangulated irregular network over the terrain points: a Delaunay
// triangulation built in one pass (bins, convex hull, fan, insertion with
// edge optimisation), from which triangles with an edge longer than a
// maximum are then cut out.  The contour tracer reads it.
//
// Coordinates are held relative to the network's own origin (the first point
// gathered), in double precision, so survey coordinates of millions of metres
// keep their millimetres.  The orientation and circle tests are exact, so
// points on an exact grid or on a common circle neither loop nor trap a walk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace qv {

// 35000 point slots, of which 34999 are usable: the 35000th point is refused.
constexpr int32_t kTinPointSlots = 35000;
constexpr int32_t kTinTriangleSlots = 70000;

// next(k) and prev(k) of a triangle's vertex or edge index.  Edge k of a
// triangle joins its vertex k and vertex prev(k); neighbour k lies across it.
constexpr int32_t TinNext(int32_t k) { return k == 2 ? 0 : k + 1; }
constexpr int32_t TinPrev(int32_t k) { return k == 0 ? 2 : k - 1; }

// A network that cannot be built; the message is shown to the user.
class TinError : public Exception {
 public:
  using Exception::Exception;
};

// The random source of the jitter that keeps coinciding points apart.
class TinRandom {
 public:
  virtual ~TinRandom() = default;
  virtual void Seed() = 0;
  // 0 .. n - 1; 0 when n is 0.
  virtual int32_t Below(int32_t n) = 0;
};

// The standard generator: seeded with the current time, rand() mod n.
class StdTinRandom : public TinRandom {
 public:
  void Seed() override;
  int32_t Below(int32_t n) override;
};

// Receives one terrain point in metres.
using TinPointSink = std::function<void(double north, double east, double elevation)>;
// Hands every terrain point to the sink, in order.  It may throw (a grid cell
// that is not a number), which ends the build.
using TinPointSource = std::function<void(const TinPointSink&)>;

struct TinElevationRange {
  double min = 0.0, max = 1000.0;
};

struct TinTriangle {
  int32_t vertex[3];
  int32_t neighbour[3];
};

struct Tin {
  Tin();

  // The points, relative to (originN, originE); indices 0 .. pointCount - 1.
  std::vector<double> north, east, elevation;
  double originN = 0.0, originE = 0.0;
  int32_t pointCount = 0;

  // Triangles 0 .. lastTriangle, each positively oriented in the (north,
  // east) plane: (Nb - Na)(Ec - Ea) - (Eb - Ea)(Nc - Na) > 0.
  std::vector<TinTriangle> triangles;
  int32_t lastTriangle = -1;

  // The insertion order of the last build: hull points first.
  std::vector<int32_t> order;
  int32_t uninserted = 0;  // points of the last build that were not inserted
  int32_t coincident = 0;  // those of them that coincided with a point
  int32_t hullCount = 0;   // points on the convex hull of the last build

  // Extents of the stored points, relative to the origin.
  double minN = 0, maxN = 0, minE = 0, maxE = 0, minZ = 0, maxZ = 0;

  // The network's display on the map image: pixels per metre and the centre.
  double TinViewScale = 1.0, TinViewCentreN = 0.0, TinViewCentreE = 0.0;

  // What the gathering takes: the elevation range, the random source of the
  // jitter, and the point source the contour command uses in place of the
  // known-point grid when it is set.
  TinElevationRange range;
  std::unique_ptr<TinRandom> random;
  TinPointSource points;

  // Work space of a build, sized once: two point permutations, the hull
  // list, the bin keys, the edge stack of the optimisation and the new
  // numbers of the triangles when the long-edge triangles are cut out; the
  // points' sort keys by north with their indices, and the sort's second
  // buffer.
  std::vector<int32_t> workA, workB, workH, workKey, edgeStack, triangleMap;
  std::vector<uint8_t> onHull;
  std::vector<std::pair<uint64_t, int32_t>> workNorth, workNorth2;
};

// Resets the network: no points, no triangles, extents 0.
void InitTin(Tin& tin);

// Gathers the points (jittered when asked) and builds the network, replacing
// the previous one.  Throws TinError on too many points, fewer than three,
// points all on one line, or a broken neighbour link; the network then has
// no triangles.  Exceptions of the source pass through the same way.
void BuildTin(Tin& tin, double maxEdge, bool jitter, const TinPointSource& source);
// Bins per side of the build's serpentine bin grid: trunc(n^0.25 + 1).
int32_t TinBinsPerSide(int32_t pointCount);
// Fills the points and their extents from the source.
void GatherTinPoints(Tin& tin, bool jitter, const TinPointSource& source);

int32_t GetTinPointCount(const Tin& tin);
int32_t GetTinLastTriangle(const Tin& tin);
int32_t GetTinUninsertedCount(const Tin& tin);
int32_t GetTinCoincidentCount(const Tin& tin);
// The extents in real coordinates.
double GetTinMinN(const Tin& tin);
double GetTinMaxN(const Tin& tin);
double GetTinMinE(const Tin& tin);
double GetTinMaxE(const Tin& tin);
double GetTinMinZ(const Tin& tin);
double GetTinMaxZ(const Tin& tin);

// The triangle containing point q, starting the walk at triangle t: -1 when
// the walk leaves the network, -2 when q coincides with a vertex.  edge is set
// to the edge on which q lies, or -1 when q lies inside the triangle.
int32_t LocateTriangle(const Tin& tin, int32_t q, int32_t t, int32_t& edge);
// Restores the empty-circle property around the edge of t opposite its
// vertex a, flipping edges while the far vertex lies strictly inside the
// circle of the triangle.
void OptimizeEdge(Tin& tin, int32_t t, int32_t a);
// Replaces the diagonal shared by t (vertex a opposite it) and u (edge i).
void FlipEdge(Tin& tin, int32_t t, int32_t u, int32_t a, int32_t i);
// Cuts out every triangle with an edge longer than maxEdge and every
// triangle left without any neighbour; the others keep their order.
void RemoveLongEdgeTriangles(Tin& tin, double maxEdge);

// Exact predicates on (north, east) points.  Orient2d > 0 when a, b, c are
// positively oriented (the network's triangle orientation), 0 when collinear.
// InCircle > 0 when d lies strictly inside the circle through the positively
// oriented a, b, c; 0 on it.
int Orient2d(double an, double ae, double bn, double be, double cn, double ce);
int InCircle(double an, double ae, double bn, double be, double cn, double ce, double dn,
             double de);

}  // namespace qv
