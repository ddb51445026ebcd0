#include "core/tin.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace qv {

namespace {

const char* const kTooManyPoints = "输入数据点数太多";
const char* const kBrokenLink = "三角形优化时出错,数据有重点及格网点";
const char* const kFewerThanThree = "地形点少于三个,不能构造三角网";
const char* const kAllOnOneLine = "地形点都在一条直线上,不能构造三角网";

// Depth of the edge optimisation's work stack: beyond it edges are left
// untested (never reached with exact tests).
constexpr size_t kEdgeStackDepth = 30000;

// ---- Exact arithmetic on expansions (sums of non-overlapping doubles) ----
// A value is a list of components in increasing magnitude whose exact sum
// is the value; its sign is the sign of the largest component.

inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  double bv = x - a;
  double av = x - bv;
  y = (a - av) + (b - bv);
}

inline void FastTwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  y = b - (x - a);
}

inline void TwoDiff(double a, double b, double& x, double& y) {
  x = a - b;
  double bv = a - x;
  double av = x + bv;
  y = (a - av) + (bv - b);
}

inline void TwoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// h = e + b; h may be e.  Zero components are dropped.
int Grow(int elen, const double* e, double b, double* h) {
  double q = b;
  int n = 0;
  for (int i = 0; i < elen; ++i) {
    double s, t;
    TwoSum(q, e[i], s, t);
    q = s;
    if (t != 0.0) h[n++] = t;
  }
  if (q != 0.0 || n == 0) h[n++] = q;
  return n;
}

// h += f, h holding hlen components.
int Add(int hlen, double* h, int flen, const double* f) {
  for (int i = 0; i < flen; ++i) hlen = Grow(hlen, h, f[i], h);
  return hlen;
}

// h = e * b.
int Scale(int elen, const double* e, double b, double* h) {
  double q, t;
  int n = 0;
  TwoProduct(e[0], b, q, t);
  if (t != 0.0) h[n++] = t;
  for (int i = 1; i < elen; ++i) {
    double p1, p0, s;
    TwoProduct(e[i], b, p1, p0);
    TwoSum(q, p0, s, t);
    if (t != 0.0) h[n++] = t;
    FastTwoSum(p1, s, q, t);
    if (t != 0.0) h[n++] = t;
  }
  if (q != 0.0 || n == 0) h[n++] = q;
  return n;
}

// h = e * f (h distinct from both); tmp holds 2 * elen components.
int Multiply(int elen, const double* e, int flen, const double* f, double* h, double* tmp) {
  int hlen = 0;
  for (int j = 0; j < flen; ++j) {
    int tlen = Scale(elen, e, f[j], tmp);
    hlen = Add(hlen, h, tlen, tmp);
  }
  if (hlen == 0) h[hlen++] = 0.0;
  return hlen;
}

int Negate(int n, double* e) {
  for (int i = 0; i < n; ++i) e[i] = -e[i];
  return n;
}

int SignOf(int n, const double* e) {
  double top = e[n - 1];
  return top > 0 ? 1 : top < 0 ? -1 : 0;
}

constexpr double kEpsilon = 0x1p-53;
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

[[gnu::noinline]] int OrientExact(double ax, double ay, double bx, double by, double cx,
                                  double cy) {
  double acx[2], bcy[2], acy[2], bcx[2];
  TwoDiff(ax, cx, acx[1], acx[0]);
  TwoDiff(by, cy, bcy[1], bcy[0]);
  TwoDiff(ay, cy, acy[1], acy[0]);
  TwoDiff(bx, cx, bcx[1], bcx[0]);
  double left[16], right[16], tmp[8];
  int l = Multiply(2, acx, 2, bcy, left, tmp);
  int r = Multiply(2, acy, 2, bcx, right, tmp);
  l = Add(l, left, Negate(r, right), right);
  return SignOf(l, left);
}

// The lifted term (x^2 + y^2) * (p * q - r * s) of the exact circle test,
// added into sum.
int AddLiftTerm(const double* x, const double* y, const double* p, const double* q,
                const double* r, const double* s, double* sum, int sumlen) {
  double lift[32], cross[32], a[16], b[16], tmp[64], term[1024];
  int la = Multiply(2, x, 2, x, a, tmp);
  int lb = Multiply(2, y, 2, y, b, tmp);
  int ll = Add(la, a, lb, b);
  std::copy(a, a + ll, lift);
  la = Multiply(2, p, 2, q, a, tmp);
  lb = Multiply(2, r, 2, s, b, tmp);
  int lc = Add(la, a, Negate(lb, b), b);
  std::copy(a, a + lc, cross);
  int lt = Multiply(ll, lift, lc, cross, term, tmp);
  return Add(sumlen, sum, lt, term);
}

[[gnu::noinline]] int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy) {
  double adx[2], ady[2], bdx[2], bdy[2], cdx[2], cdy[2];
  TwoDiff(ax, dx, adx[1], adx[0]);
  TwoDiff(ay, dy, ady[1], ady[0]);
  TwoDiff(bx, dx, bdx[1], bdx[0]);
  TwoDiff(by, dy, bdy[1], bdy[0]);
  TwoDiff(cx, dx, cdx[1], cdx[0]);
  TwoDiff(cy, dy, cdy[1], cdy[0]);
  double sum[3200];
  int n = 0;
  n = AddLiftTerm(adx, ady, bdx, cdy, cdx, bdy, sum, n);
  n = AddLiftTerm(bdx, bdy, cdx, ady, adx, cdy, sum, n);
  n = AddLiftTerm(cdx, cdy, adx, bdy, bdx, ady, sum, n);
  return SignOf(n, sum);
}

// Orient2d, inlined where the build walks: the rounded determinant decides
// unless it lies within its error bound.
inline int Orient(double an, double ae, double bn, double be, double cn, double ce) {
  double left = (an - cn) * (be - ce);
  double right = (ae - ce) * (bn - cn);
  double det = left - right;
  double sum;
  if (left > 0) {
    if (right <= 0) return det > 0 ? 1 : det < 0 ? -1 : 0;
    sum = left + right;
  } else if (left < 0) {
    if (right >= 0) return det > 0 ? 1 : det < 0 ? -1 : 0;
    sum = -left - right;
  } else {
    return det > 0 ? 1 : det < 0 ? -1 : 0;
  }
  double bound = kOrientBound * sum;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return OrientExact(an, ae, bn, be, cn, ce);
}

// ---- The network ----

// The limit of dn^2 + de^2 above which sqrt(dn^2 + de^2) > maxEdge: the
// greatest square whose root (correctly rounded, so monotonic) is at most
// maxEdge; no root is taken per edge.
double SquaredLengthLimit(double maxEdge) {
  if (std::isnan(maxEdge) || maxEdge == INFINITY) return INFINITY;  // nothing is longer
  if (maxEdge < 0) return -1.0;                                       // every edge is
  double t = maxEdge * maxEdge;
  while (t > 0 && std::sqrt(t) > maxEdge) t = std::nextafter(t, 0.0);
  while (t < DBL_MAX && std::sqrt(std::nextafter(t, INFINITY)) <= maxEdge)
    t = std::nextafter(t, INFINITY);
  return t;
}

void ReplaceLink(Tin& tin, int32_t at, int32_t from, int32_t to) {
  if (at < 0) return;
  int32_t* nb = tin.triangles[at].neighbour;
  for (int k = 0; k < 3; ++k)
    if (nb[k] == from) {
      nb[k] = to;
      return;
    }
}

void SetTriangle(Tin& tin, int32_t t, int32_t v0, int32_t v1, int32_t v2, int32_t n0, int32_t n1,
                 int32_t n2) {
  TinTriangle& T = tin.triangles[t];
  T.vertex[0] = v0;
  T.vertex[1] = v1;
  T.vertex[2] = v2;
  T.neighbour[0] = n0;
  T.neighbour[1] = n1;
  T.neighbour[2] = n2;
}

int OrientPoints(const Tin& tin, int32_t a, int32_t b, int32_t c) {
  return Orient(tin.north[a], tin.east[a], tin.north[b], tin.east[b], tin.north[c],
                  tin.east[c]);
}

// 1: Q is dropped from the hull (a wrong turn, R beyond Q on one line, or R
// on Q); -1: a proper turn; 0: R turns back along the line through P and Q.
int HullTurn(const Tin& tin, const int32_t* H, int32_t h, int32_t i) {
  int32_t P = H[h - 1], Q = H[h], R = H[i];
  int o = OrientPoints(tin, P, Q, R);
  if (o < 0) return 1;
  if (o > 0) return -1;
  double dot = (tin.north[R] - tin.north[Q]) * (tin.north[Q] - tin.north[P]) +
               (tin.east[R] - tin.east[Q]) * (tin.east[Q] - tin.east[P]);
  if (dot < 0) return 0;
  return 1;
}

// Splits triangle r at the point q inside it into three.
void SplitTriangle(Tin& tin, int32_t r, int32_t q) {
  const TinTriangle old = tin.triangles[r];
  const int32_t K[3] = {r, tin.lastTriangle + 1, tin.lastTriangle + 2};
  for (int k = 0; k < 3; ++k)
    SetTriangle(tin, K[k], q, old.vertex[k], old.vertex[TinNext(k)], K[TinNext(k)],
                K[TinPrev(k)], old.neighbour[TinNext(k)]);
  ReplaceLink(tin, old.neighbour[TinNext(1)], r, K[1]);
  ReplaceLink(tin, old.neighbour[TinNext(2)], r, K[2]);
  tin.lastTriangle += 2;
  for (int k = 0; k < 3; ++k) OptimizeEdge(tin, K[k], 0);
}

// Splits the edge j of triangle r, on which q lies, and the triangle across
// it: two triangles become four (one becomes two at the border).
void SplitEdge(Tin& tin, int32_t r, int32_t j, int32_t q) {
  const TinTriangle R = tin.triangles[r];
  const int32_t o = R.vertex[TinNext(j)], p = R.vertex[j], s = R.vertex[TinPrev(j)];
  const int32_t nbSO = R.neighbour[TinPrev(j)], nbPO = R.neighbour[TinNext(j)];
  const int32_t u = R.neighbour[j];
  const int32_t t2 = ++tin.lastTriangle;
  if (u < 0) {
    SetTriangle(tin, r, q, o, s, -1, t2, nbSO);
    SetTriangle(tin, t2, q, p, o, r, -1, nbPO);
    ReplaceLink(tin, nbPO, r, t2);
    OptimizeEdge(tin, r, 0);
    OptimizeEdge(tin, t2, 0);
    return;
  }
  const TinTriangle U = tin.triangles[u];
  int32_t i = 0;
  while (i < 3 && U.neighbour[i] != r) ++i;
  if (i == 3) throw TinError(kBrokenLink);
  const int32_t w = U.vertex[TinNext(i)];
  const int32_t nbWS = U.neighbour[TinNext(i)], nbPW = U.neighbour[TinPrev(i)];
  const int32_t u2 = ++tin.lastTriangle;
  SetTriangle(tin, r, q, o, s, u2, t2, nbSO);
  SetTriangle(tin, t2, q, p, o, r, u, nbPO);
  SetTriangle(tin, u, q, w, p, t2, u2, nbPW);
  SetTriangle(tin, u2, q, s, w, u, r, nbWS);
  ReplaceLink(tin, nbPO, r, t2);
  ReplaceLink(tin, nbWS, u, u2);
  for (int32_t t : {r, t2, u, u2}) OptimizeEdge(tin, t, 0);
}

// The containing triangle by looking at every one (when a walk runs too
// long, which exact tests on a Delaunay network do not allow).
int32_t ScanForTriangle(const Tin& tin, int32_t q, int32_t& edge) {
  for (int32_t t = 0; t <= tin.lastTriangle; ++t) {
    const TinTriangle& T = tin.triangles[t];
    int zeros = 0, zeroEdge = -1;
    bool inside = true;
    for (int i = 0; i < 3 && inside; ++i) {
      int o = OrientPoints(tin, T.vertex[i], T.vertex[TinNext(i)], q);
      if (o < 0) inside = false;
      if (o == 0) ++zeros, zeroEdge = TinNext(i);
    }
    if (!inside) continue;
    if (zeros >= 2) return -2;
    edge = zeros == 1 ? zeroEdge : -1;
    return t;
  }
  return -1;
}

// An unsigned key in the order of the double (zeros of either sign alike).
inline uint64_t OrderKey(double v) {
  const uint64_t u = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);
  return u >> 63 ? ~u : u | (uint64_t(1) << 63);
}

// B: the points 0 .. pointCount - 1 by north, equal norths by east, then by
// index.  A radix sort by north, one byte at a time from the lowest
// (skipping a byte that every key shares), keeps the index order of equal
// norths; their rare runs are then put in order of east.
void SortByNorth(Tin& tin, int32_t* B) {
  const int32_t n = tin.pointCount;
  auto* keys = tin.workNorth.data();
  auto* other = tin.workNorth2.data();
  for (int32_t j = 0; j < n; ++j) keys[j] = {OrderKey(tin.north[j]), j};
  for (int shift = 0; shift < 64; shift += 8) {
    size_t start[257] = {};
    for (int32_t j = 0; j < n; ++j) ++start[((keys[j].first >> shift) & 255) + 1];
    if (start[((keys[0].first >> shift) & 255) + 1] == static_cast<size_t>(n)) continue;
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (int32_t j = 0; j < n; ++j) other[start[(keys[j].first >> shift) & 255]++] = keys[j];
    std::swap(keys, other);
  }
  for (int32_t j = 0; j < n;) {
    int32_t end = j + 1;
    while (end < n && keys[end].first == keys[j].first) ++end;
    if (end - j > 1)
      std::stable_sort(keys + j, keys + end, [&tin](const auto& x, const auto& y) {
        return tin.east[x.second] < tin.east[y.second];
      });
    for (; j < end; ++j) B[j] = keys[j].second;
  }
}

void BuildNetwork(Tin& tin, double maxEdge, bool jitter, const TinPointSource& source);

}  // namespace

int Orient2d(double an, double ae, double bn, double be, double cn, double ce) {
  return Orient(an, ae, bn, be, cn, ce);
}

int InCircle(double an, double ae, double bn, double be, double cn, double ce, double dn,
             double de) {
  double adx = an - dn, ady = ae - de, bdx = bn - dn, bdy = be - de, cdx = cn - dn,
         cdy = ce - de;
  double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
  double cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
  double adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
  double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                     (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                     (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  double bound = kInCircleBound * permanent;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return InCircleExact(an, ae, bn, be, cn, ce, dn, de);
}

void StdTinRandom::Seed() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

int32_t StdTinRandom::Below(int32_t n) { return n == 0 ? 0 : std::rand() % n; }

Tin::Tin() { InitTin(*this); }

void InitTin(Tin& tin) {
  tin.north.assign(kTinPointSlots, 0.0);
  tin.east.assign(kTinPointSlots, 0.0);
  tin.elevation.assign(kTinPointSlots, 0.0);
  tin.triangles.assign(kTinTriangleSlots, TinTriangle{{0, 0, 0}, {-1, -1, -1}});
  tin.order.assign(kTinPointSlots, 0);
  tin.workA.assign(kTinPointSlots, 0);
  tin.workB.assign(kTinPointSlots, 0);
  tin.workH.assign(kTinPointSlots, 0);
  tin.workKey.assign(kTinPointSlots, 0);
  tin.edgeStack.assign(2 * kEdgeStackDepth, 0);
  tin.triangleMap.assign(kTinTriangleSlots, 0);
  tin.onHull.assign(kTinPointSlots, 0);
  tin.workNorth.assign(kTinPointSlots, {0, 0});
  tin.workNorth2.assign(kTinPointSlots, {0, 0});
  tin.pointCount = 0;
  tin.lastTriangle = -1;
  tin.uninserted = tin.coincident = tin.hullCount = 0;
  tin.originN = tin.originE = 0;
  tin.minN = tin.maxN = tin.minE = tin.maxE = tin.minZ = tin.maxZ = 0;
  if (!tin.random) tin.random = std::make_unique<StdTinRandom>();
}

void GatherTinPoints(Tin& tin, bool jitter, const TinPointSource& source) {
  tin.pointCount = 0;
  tin.lastTriangle = -1;
  tin.minN = tin.maxN = tin.minE = tin.maxE = tin.minZ = tin.maxZ = 0;
  if (!tin.random) tin.random = std::make_unique<StdTinRandom>();
  tin.random->Seed();
  if (!source) return;
  source([&tin, jitter](double n, double e, double z) {
    if (!(z >= tin.range.min && z <= tin.range.max)) return;
    if (!std::isfinite(n) || !std::isfinite(e)) return;
    const int32_t p = tin.pointCount;
    if (p + 1 >= kTinPointSlots) throw TinError(kTooManyPoints);
    if (p == 0) {
      tin.originN = n;
      tin.originE = e;
    }
    double rn = n - tin.originN, re = e - tin.originE;
    if (jitter) {
      rn += tin.random->Below(10000) * 0.00001;
      re += tin.random->Below(10000) * 0.00001;
    }
    tin.north[p] = rn;
    tin.east[p] = re;
    tin.elevation[p] = z;
    if (p == 0) {
      tin.minN = tin.maxN = rn;
      tin.minE = tin.maxE = re;
      tin.minZ = tin.maxZ = z;
    } else {
      tin.minN = std::min(tin.minN, rn);
      tin.maxN = std::max(tin.maxN, rn);
      tin.minE = std::min(tin.minE, re);
      tin.maxE = std::max(tin.maxE, re);
      tin.minZ = std::min(tin.minZ, z);
      tin.maxZ = std::max(tin.maxZ, z);
    }
    tin.pointCount = p + 1;
  });
}

void BuildTin(Tin& tin, double maxEdge, bool jitter, const TinPointSource& source) {
  tin.lastTriangle = -1;
  tin.uninserted = tin.coincident = tin.hullCount = 0;
  try {
    BuildNetwork(tin, maxEdge, jitter, source);
  } catch (...) {
    tin.lastTriangle = -1;  // a failed build leaves no triangles
    throw;
  }
}

namespace {

void BuildNetwork(Tin& tin, double maxEdge, bool jitter, const TinPointSource& source) {
  GatherTinPoints(tin, jitter, source);
  const int32_t n = tin.pointCount;
  if (n < 3) throw TinError(kFewerThanThree);
  if (tin.maxN == tin.minN || tin.maxE == tin.minE) throw TinError(kAllOnOneLine);

  // Bins: k x k cells over the extents widened by 5 % on each side, keyed in
  // serpentine order (rows along east, odd rows with north increasing).
  const double spanN = tin.maxN - tin.minN, spanE = tin.maxE - tin.minE;
  const double originN = tin.minN - spanN * 0.05, originE = tin.minE - spanE * 0.05;
  const int32_t k = TinBinsPerSide(n);
  const double wN = spanN * 1.1 / k, wE = spanE * 1.1 / k;
  int32_t* key = tin.workKey.data();
  for (int32_t j = 0; j < n; ++j) {
    int32_t col = static_cast<int32_t>((tin.north[j] - originN) / wN + 1);
    int32_t row = static_cast<int32_t>((tin.east[j] - originE) / wE + 1);
    col = std::clamp(col, 1, k);
    row = std::clamp(row, 1, k);
    key[j] = row % 2 == 1 ? k * (row - 1) + col : k * row - col + 1;
  }

  // A: the insertion order, by bin key (equal keys by point index), a
  // counting sort.  B: by north, equal norths by east.
  int32_t* A = tin.workA.data();
  int32_t* B = tin.workB.data();
  {
    std::vector<int32_t>& start = tin.triangleMap;  // k * k + 2 counters
    std::fill(start.begin(), start.begin() + k * k + 2, 0);
    for (int32_t j = 0; j < n; ++j) ++start[key[j] + 1];
    for (int32_t c = 1; c <= k * k + 1; ++c) start[c] += start[c - 1];
    for (int32_t j = 0; j < n; ++j) A[start[key[j]]++] = j;
  }
  SortByNorth(tin, B);

  // The hull list: from the least north through the points on the west side
  // of the line to the greatest north, and back through the others.
  int32_t* H = tin.workH.data();
  const int32_t P0 = B[0], Pn = B[n - 1];
  H[0] = P0;
  int32_t lo = 1, hi = n;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t p = B[i];
    if (OrientPoints(tin, P0, Pn, p) >= 0)
      H[--hi] = p;
    else
      H[lo++] = p;
  }
  int32_t h = 1;
  for (int32_t i = 2; i < n; ++i) {
    while (h >= 1 && HullTurn(tin, H, h, i) > 0) --h;
    H[++h] = H[i];
  }
  while (h >= 1 && HullTurn(tin, H, h, 0) > 0) --h;
  if (h < 2) throw TinError(kAllOnOneLine);
  tin.hullCount = h + 1;

  // Insertion order: the hull, then every other point in bin order.
  std::fill(tin.onHull.begin(), tin.onHull.begin() + n, 0);
  int32_t count = 0;
  for (int32_t i = 0; i <= h; ++i) {
    tin.order[count++] = H[i];
    tin.onHull[H[i]] = 1;
  }
  for (int32_t i = 0; i < n; ++i)
    if (!tin.onHull[A[i]]) tin.order[count++] = A[i];

  // The fan from the first hull point; each new triangle's diagonal with the
  // one before is optimised at once.
  for (int32_t m = 0; m <= h - 2; ++m) {
    SetTriangle(tin, m, tin.order[0], tin.order[m + 1], tin.order[m + 2], m + 1, m - 1, -1);
    tin.lastTriangle = m;
    OptimizeEdge(tin, m, 2);
  }
  tin.triangles[h - 2].neighbour[0] = -1;

  // Insertion, each walk starting where the point before was inserted.
  int32_t s = 0;
  for (int32_t idx = h + 1; idx < n; ++idx) {
    const int32_t q = tin.order[idx];
    int32_t edge = -1;
    const int32_t r = LocateTriangle(tin, q, s, edge);
    if (r < 0 || tin.lastTriangle + 3 > kTinTriangleSlots) {
      ++tin.uninserted;
      if (r == -2) ++tin.coincident;
      continue;
    }
    s = r;
    if (edge < 0)
      SplitTriangle(tin, r, q);
    else
      SplitEdge(tin, r, edge, q);
  }

  RemoveLongEdgeTriangles(tin, maxEdge);
}

}  // namespace

int32_t TinBinsPerSide(int32_t pointCount) {
  return static_cast<int32_t>(std::pow(static_cast<double>(pointCount), 0.25) + 1);
}

int32_t LocateTriangle(const Tin& tin, int32_t q, int32_t t, int32_t& edge) {
  edge = -1;
  if (tin.lastTriangle < 0) return -1;
  if (t < 0 || t > tin.lastTriangle) t = 0;
  const double qn = tin.north[q], qe = tin.east[q];
  const int64_t maxSteps = 4 * static_cast<int64_t>(tin.lastTriangle + 1) + 16;
  // The triangle the walk came from (none yet: no neighbour is -2): q lies
  // strictly on this side of the edge it crossed, which is not tested again.
  int32_t from = -2;
  for (int64_t step = 0; step < maxSteps; ++step) {
    const TinTriangle& T = tin.triangles[t];
    int zeros = 0, zeroEdge = -1;
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
      if (T.neighbour[TinNext(i)] == from) continue;
      const int32_t a = T.vertex[i], b = T.vertex[TinNext(i)];
      const int o = Orient(tin.north[a], tin.east[a], tin.north[b], tin.east[b], qn, qe);
      if (o < 0) {
        from = t;
        t = T.neighbour[TinNext(i)];
        if (t < 0) return -1;
        moved = true;
        break;
      }
      if (o == 0) ++zeros, zeroEdge = TinNext(i);
    }
    if (moved) continue;
    if (zeros >= 2) return -2;
    edge = zeros == 1 ? zeroEdge : -1;
    return t;
  }
  return ScanForTriangle(tin, q, edge);
}

void OptimizeEdge(Tin& tin, int32_t t0, int32_t a0) {
  int32_t* stack = tin.edgeStack.data();
  size_t top = 0;
  stack[top++] = t0;
  stack[top++] = a0;
  while (top > 0) {
    const int32_t a = stack[--top];
    const int32_t t = stack[--top];
    const int32_t u = tin.triangles[t].neighbour[TinPrev(a)];
    if (u < 0) continue;
    const TinTriangle& U = tin.triangles[u];
    int32_t i = 0;
    while (i < 3 && U.neighbour[i] != t) ++i;
    if (i == 3) throw TinError(kBrokenLink);
    const TinTriangle& T = tin.triangles[t];
    const int32_t pa = T.vertex[TinPrev(a)], va = T.vertex[a], na = T.vertex[TinNext(a)];
    const int32_t far = U.vertex[TinNext(i)];
    if (InCircle(tin.north[pa], tin.east[pa], tin.north[va], tin.east[va], tin.north[na],
                 tin.east[na], tin.north[far], tin.east[far]) <= 0)
      continue;
    FlipEdge(tin, t, u, a, i);
    // The two outer edges opposite the same vertex, t's first.
    if (top + 4 > tin.edgeStack.size()) continue;
    stack[top++] = u;
    stack[top++] = i;
    stack[top++] = t;
    stack[top++] = a;
  }
}

void FlipEdge(Tin& tin, int32_t t, int32_t u, int32_t a, int32_t i) {
  TinTriangle& T = tin.triangles[t];
  TinTriangle& U = tin.triangles[u];
  T.vertex[TinPrev(a)] = U.vertex[TinNext(i)];
  U.vertex[i] = T.vertex[a];
  const int32_t x = T.neighbour[a];
  T.neighbour[a] = u;
  T.neighbour[TinPrev(a)] = U.neighbour[TinNext(i)];
  U.neighbour[TinNext(i)] = t;
  U.neighbour[i] = x;
  ReplaceLink(tin, T.neighbour[TinPrev(a)], u, t);
  ReplaceLink(tin, x, t, u);
}

void RemoveLongEdgeTriangles(Tin& tin, double maxEdge) {
  const int32_t last = tin.lastTriangle;
  const double limit = SquaredLengthLimit(maxEdge);
  auto tooLong = [&tin, limit](int32_t a, int32_t b) {
    const double dn = tin.north[b] - tin.north[a], de = tin.east[b] - tin.east[a];
    return dn * dn + de * de > limit;
  };
  for (int32_t t = 0; t <= last; ++t) {
    TinTriangle& T = tin.triangles[t];
    const int32_t v0 = T.vertex[0], v1 = T.vertex[1], v2 = T.vertex[2];
    if (!tooLong(v0, v2) && !tooLong(v0, v1) && !tooLong(v1, v2)) continue;
    for (int k = 0; k < 3; ++k) {
      ReplaceLink(tin, T.neighbour[k], t, -1);
      T.neighbour[k] = -1;
    }
  }
  // Every triangle without any neighbour goes; the others move down.
  int32_t* map = tin.triangleMap.data();
  int32_t kept = 0;
  for (int32_t t = 0; t <= last; ++t) {
    const int32_t* nb = tin.triangles[t].neighbour;
    map[t] = nb[0] < 0 && nb[1] < 0 && nb[2] < 0 ? -1 : kept++;
  }
  for (int32_t t = 0; t <= last; ++t) {
    if (map[t] < 0) continue;
    TinTriangle T = tin.triangles[t];
    for (int k = 0; k < 3; ++k)
      if (T.neighbour[k] >= 0) T.neighbour[k] = map[T.neighbour[k]];
    tin.triangles[map[t]] = T;
  }
  tin.lastTriangle = kept - 1;
}

int32_t GetTinPointCount(const Tin& tin) { return tin.pointCount; }
int32_t GetTinLastTriangle(const Tin& tin) { return tin.lastTriangle; }
int32_t GetTinUninsertedCount(const Tin& tin) { return tin.uninserted; }
int32_t GetTinCoincidentCount(const Tin& tin) { return tin.coincident; }
double GetTinMinN(const Tin& tin) { return tin.originN + tin.minN; }
double GetTinMaxN(const Tin& tin) { return tin.originN + tin.maxN; }
double GetTinMinE(const Tin& tin) { return tin.originE + tin.minE; }
double GetTinMaxE(const Tin& tin) { return tin.originE + tin.maxE; }
double GetTinMinZ(const Tin& tin) { return tin.minZ; }
double GetTinMaxZ(const Tin& tin) { return tin.maxZ; }

}  // namespace qv
