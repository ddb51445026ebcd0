/*
 * Builds synthetic projects from a seed and a ProjectSize, and damages a map in one controlled
 * way. A small xorshift generator fills the station, point, resection and raw-record lists, then
 * the road, then the map tables, and finally the cross sections. Each generated coordinate is
 * passed to the map's extents through Widen. Map lines and areas take their vertices from points
 * that are already placed, found through a 50 m grid of cells, so map points must be generated
 * before lines and areas. The vertex helpers then read back the first `count` indices of a
 * feature, to test point use or to find the point used most.
 */
#include "support/project_generator.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/map_model.h"
#include "platform/text.h"

namespace qv::test {

namespace {

// A small deterministic generator (the same numbers on every platform).
class Random {
 public:
  // The state is the seed times a fixed odd constant plus one, so seed 0 still starts from state 1
  // and is never stuck at zero.
  explicit Random(uint32_t seed) : s_(seed * 2654435761u + 1) {}
  // Three xorshift steps on 32 bits, with no floating point or library generator involved, which
  // is what keeps the sequence the same on every platform.
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Gives 0 for n <= 0; otherwise the remainder of the next number, which lies in [0, n).
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  // A coordinate of whole millimetres around `centre`.
  double Millimetres(double centre, int spanMetres) {
    // Adds whole millimetres in [0, spanMetres) to the centre. For example, Millimetres(40, 50)
    // lies in 40.000..89.999, and Millimetres(1, 1) lies in 1.000..1.999.
    return (centre * 1000 + Below(spanMetres * 1000)) / 1000.0;
  }
  // An angle in DDD.MMSS with whole seconds.
  double Dms() { return (Below(360) * 10000 + Below(60) * 100 + Below(60)) / 10000.0; }
  // A decimal angle of whole degrees (shown and read back exactly).
  double Degrees() { return Below(360); }

 private:
  uint32_t s_;
};

// Joins the prefix and the number, for example Name("ST", 3) gives "ST3". The result is cut to 31
// characters by the buffer.
std::string Name(const char* prefix, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d", prefix, k);
  return buf;
}

// Clamps a requested count into [0, capacity], so negative sizes become empty tables.
int Cap(int n, int capacity) { return std::clamp(n, 0, capacity); }

}  // namespace

ProjectSize ProjectSize::FullCapacity(int listRecords, int sections) {
  ProjectSize s;
  // One station per 50 list records, and at least one. The default of 1000 records gives 20
  // stations.
  s.stations = std::max(1, listRecords / 50);
  s.knownPoints = s.stakeoutPoints = s.stakeoutAngles = s.resections = s.rawRecords = listRecords;
  s.roadH = s.roadV = kMaxRoadElements;
  s.points = kMaxPoints;
  s.lines = kMaxLines;
  s.areas = kMaxPolygons;
  s.texts = kMaxTexts;
  s.layers = kMaxLayers;
  s.names = kMaxNames;
  s.codes = kMaxCodes;
  s.crossSections = sections;
  return s;
}

std::unique_ptr<ProjectData> GenerateProject(const ProjectSize& size, uint32_t seed) {
  auto d = std::make_unique<ProjectData>();
  Random rnd(seed);
  Lists& l = d->lists;
  MapExtents& ext = d->map.Extents;
  const double n0 = 3400000, e0 = 500000;
  // Spreads records round-robin over the stations. When there are no stations the record's station
  // is -1.
  auto station = [&](int k) { return size.stations > 0 ? k % size.stations : -1; };

  for (int k = 0; k < size.stations; ++k) {
    StationRecord r;
    CopyToField(r.name, sizeof r.name, Name("ST", k));
    CopyToField(r.backsightName, sizeof r.backsightName, Name("BS", k));
    r.stationN = rnd.Millimetres(n0, 2000);
    r.stationE = rnd.Millimetres(e0, 2000);
    r.stationZ = rnd.Millimetres(40, 50);
    r.backsightN = rnd.Millimetres(n0, 2000);
    r.backsightE = rnd.Millimetres(e0, 2000);
    r.backsightAzimuth = rnd.Degrees();
    r.instrumentHeight = rnd.Millimetres(1, 1);
    r.orientationMode = k % 2;
    l.StationList.Append(r);
    ext.Widen(r.stationN, r.stationE);
    ext.Widen(r.backsightN, r.backsightE);
    ++l.StationCount;
  }
  // With `plan` set, v1/v2/v3 are north/east/elevation near the origin, and only these points
  // widen the extents. Otherwise v1 is a whole-degree angle, v2 a distance in [0, 2000) and v3 a
  // height in [0, 50).
  auto points = [&](ChainHead<PointRecord>& list, int count, const char* prefix, bool plan) {
    for (int k = 0; k < count; ++k) {
      PointRecord r;
      CopyToField(r.name, sizeof r.name, Name(prefix, k));
      CopyToField(r.code, sizeof r.code, Name("C", k % 100));
      r.v1 = plan ? rnd.Millimetres(n0, 2000) : rnd.Degrees();
      r.v2 = rnd.Millimetres(plan ? e0 : 0, 2000);
      r.v3 = rnd.Millimetres(plan ? 40 : 0, 50);
      r.station = station(k);
      list.Append(r);
      if (plan) ext.Widen(r.v1, r.v2);
    }
  };
  points(l.KnownPointList, size.knownPoints, "K", true);
  points(l.StakeoutPointList, size.stakeoutPoints, "S", true);
  points(l.StakeoutAngleList, size.stakeoutAngles, "A", false);
  for (int k = 0; k < size.resections; ++k) {
    ResectionRecord r;
    CopyToField(r.name, sizeof r.name, Name("R", k));
    r.angle1 = rnd.Degrees();
    r.angle2 = rnd.Degrees();
    r.length1 = rnd.Millimetres(0, 500);
    r.length2 = rnd.Millimetres(0, 500);
    r.north = rnd.Millimetres(n0, 2000);
    r.east = rnd.Millimetres(e0, 2000);
    r.elevation = rnd.Millimetres(40, 50);
    r.station = station(k);
    l.ResectionList.Append(r);
    ext.Widen(r.north, r.east);
  }
  for (int k = 0; k < size.rawRecords; ++k) {
    RawRecord r;
    CopyToField(r.name, sizeof r.name, Name("P", k));
    CopyToField(r.code, sizeof r.code, Name("C", k % 100));
    r.aux1 = k % 7;
    r.aux2 = k % 3;
    r.heightValue = rnd.Millimetres(1, 1);
    r.length2 = rnd.Millimetres(0, 500);
    // Dms packs degrees, minutes and seconds. For example, draws of 123, 45 and 7 give 1234507 /
    // 10000 = 123.4507.
    r.angle1 = rnd.Dms();
    r.angle2 = rnd.Dms();
    r.distance = rnd.Millimetres(0, 500);
    r.north = rnd.Millimetres(n0, 2000);
    r.east = rnd.Millimetres(e0, 2000);
    r.elevation = rnd.Millimetres(40, 50);
    r.station = station(k);
    l.RawRecordList.Append(r);
    ext.Widen(r.north, r.east);
  }

  TROAD& road = d->road;
  road.hCount = Cap(size.roadH, kMaxRoadElements);
  road.vCount = Cap(size.roadV, kMaxRoadElements);
  // Road element arrays are filled from index 1 through the count, so index 0 is not written here.
  for (int i = 1; i <= road.hCount; ++i) {
    road.ipN[i] = rnd.Millimetres(n0, 2000);
    road.ipE[i] = rnd.Millimetres(e0, 2000);
    road.ipCol3[i] = rnd.Below(500);
    road.ipCol4[i] = rnd.Below(100);
    road.ipCol5[i] = rnd.Below(100);
  }
  // Called after the horizontal points are set, so they are included in the extents.
  road.WidenExtents(ext, 1.0);
  for (int i = 1; i <= road.vCount; ++i) {
    road.vCol1[i] = i * 100;
    road.vCol2[i] = rnd.Millimetres(40, 50);
    road.vCol3[i] = rnd.Below(3000);
  }

  MapModel& m = d->map;
  // Each *Last field is the count minus one, so -1 marks an empty table and the loops below run
  // from 0 through Last.
  m.LayerLast = Cap(size.layers, kMaxLayers) - 1;
  m.PointLast = Cap(size.points, kMaxPoints) - 1;
  m.LineLast = Cap(size.lines, kMaxLines) - 1;
  m.PolygonLast = Cap(size.areas, kMaxPolygons) - 1;
  m.TextLast = Cap(size.texts, kMaxTexts) - 1;
  m.NameListLast = Cap(size.names, kMaxNames) - 1;
  m.CodeLast = Cap(size.codes, kMaxCodes) - 1;
  for (int i = 0; i <= m.LayerLast; ++i) m.LayerNames[i] = Name("LAYER", i);
  for (int i = 0; i <= m.NameListLast; ++i) m.NameList16[i] = Name("PT", i);
  for (int i = 0; i <= m.CodeLast; ++i) {
    CopyToField(m.CodeTable[i].code, 16, Name("", 100 + i));
    CopyToField(m.CodeTable[i].description, 16, Name("CODE", i));
  }
  const int layers = m.LayerLast + 1, pointCount = m.PointLast + 1;
  for (int i = 0; i <= m.PointLast; ++i) {
    TPOINT& p = m.PointArray[i];
    p.layer = layers > 0 ? i % layers : 0;
    p.symbol = rnd.Below(187);
    p.colour = rnd.Below(256);
    // Only every fifth point gets a name, chosen round-robin from the name list. The others get
    // -1, as do all points when the name list is empty.
    p.nameIndex = m.NameListLast >= 0 && i % 5 == 0 ? i % (m.NameListLast + 1) : -1;
    p.showElevation = i % 2;
    p.north = rnd.Millimetres(n0, 2000);
    p.east = rnd.Millimetres(e0, 2000);
    p.elevation = rnd.Millimetres(40, 50);
    p.number = i + 1;
    p.station = station(i);
    CopyToField(p.text1, 16, Name("T", i));
    ext.Widen(p.north, p.east);
  }
  // Used only when the map has no points: n random indices in [0, 1).
  auto vertices = [&](std::vector<int32_t>& v, int32_t& count, int n) {
    count = n;
    v.resize(n);
    for (int k = 0; k < n; ++k) v[k] = rnd.Below(std::max(pointCount, 1));
  };
  // A line or an area is a surveyed feature: the points nearest to a random
  // one (cells of 50 m find them), so its segments are metres long.
  constexpr double kCell = 50.0;
  std::vector<std::vector<int32_t>> cells;
  int columns = 0;
  auto cellOf = [&](const TPOINT& p, int& cx, int& cy) {
    cx = static_cast<int>((p.east - e0) / kCell);
    cy = static_cast<int>((p.north - n0) / kCell);
  };
  if ((m.LineLast >= 0 || m.PolygonLast >= 0) && pointCount > 0) {
    // Points lie within 2000 m north and east of the origin, so 2000 / 50 + 2 = 42 columns cover
    // them. For example, a point 1234.567 m east falls in column 24. The clamp puts any stray
    // point into an edge cell.
    columns = static_cast<int>(2000 / kCell) + 2;
    cells.resize(static_cast<size_t>(columns) * columns);
    for (int i = 0; i < pointCount; ++i) {
      int cx, cy;
      cellOf(m.PointArray[i], cx, cy);
      cells[std::clamp(cy, 0, columns - 1) * columns + std::clamp(cx, 0, columns - 1)].push_back(i);
    }
  }
  // The n points nearest to a random one, nearest first, into `near`.
  std::vector<int32_t> near;
  // Takes n of them as a feature's vertices (repeating the first when the
  // map has fewer).
  auto Nearest = [&](int n, std::vector<int32_t>& v, int32_t& count) {
    // The seed point's own cell is in every ring searched, so `near` is never empty and the seed
    // itself comes first, at distance 0.
    const TPOINT& seed = m.PointArray[rnd.Below(pointCount)];
    int sx, sy;
    cellOf(seed, sx, sy);
    near.clear();
    // Grows a square ring of cells around the seed until it holds at least n points or covers the
    // whole grid. `near` is rebuilt for each ring, so no point is counted twice.
    for (int r = 1; static_cast<int>(near.size()) < n && r <= columns; ++r) {
      near.clear();
      for (int cy = sy - r; cy <= sy + r; ++cy)
        for (int cx = sx - r; cx <= sx + r; ++cx)
          if (cx >= 0 && cy >= 0 && cx < columns && cy < columns)
            near.insert(near.end(), cells[cy * columns + cx].begin(), cells[cy * columns + cx].end());
    }
    auto d2 = [&](int32_t k) {
      const double dn = m.PointArray[k].north - seed.north, de = m.PointArray[k].east - seed.east;
      return dn * dn + de * de;
    };
    // Only the nearest `take` points are ordered; the rest are dropped by the resize.
    const size_t take = std::min(near.size(), static_cast<size_t>(n));
    std::partial_sort(near.begin(), near.begin() + take, near.end(),
                      [&](int32_t a, int32_t b) { return d2(a) < d2(b); });
    near.resize(take);
    v.assign(near.begin(), near.end());
    while (static_cast<int>(v.size()) < n) v.push_back(near.empty() ? 0 : near[0]);
    count = n;
  };
  for (int i = 0; i <= m.LineLast; ++i) {
    TLINE& x = m.LineArray[i];
    x.layer = layers > 0 ? i % layers : 0;
    x.symbol = rnd.Below(278);
    x.colour = rnd.Below(256);
    x.width = rnd.Below(4) * 0.25;
    x.shape = i % 3;
    const int n = std::max(size.verticesPerLine, 0);
    if (pointCount == 0) {
      vertices(x.vertices, x.count, n);
    } else {
      Nearest(n, x.vertices, x.count);
    }
    // The bounds start at extremes that any real coordinate replaces. Entries 0 and 1 end as the
    // minimum north and east, entries 2 and 3 as the maximum.
    x.bounds[0] = x.bounds[1] = 9999999.999;
    x.bounds[2] = x.bounds[3] = -9999999.999;
    for (int32_t v : x.vertices) {
      const TPOINT& p = m.PointArray[v];
      x.bounds[0] = std::min(x.bounds[0], p.north);
      x.bounds[1] = std::min(x.bounds[1], p.east);
      x.bounds[2] = std::max(x.bounds[2], p.north);
      x.bounds[3] = std::max(x.bounds[3], p.east);
    }
  }
  for (int i = 0; i <= m.PolygonLast; ++i) {
    TPOLYGON& x = m.PolygonArray[i];
    x.layer = layers > 0 ? i % layers : 0;
    x.symbol = rnd.Below(278);
    x.fillSymbol = rnd.Below(187);
    x.colour = rnd.Below(256);
    x.shape = i % 3;
    const int n = std::max(size.verticesPerArea, 0);
    if (pointCount == 0) {
      vertices(x.vertices, x.count, n);
      continue;
    }
    Nearest(n, x.vertices, x.count);
    // An area's points go round their middle.
    double mn = 0, me = 0;
    // Averages only the distinct points in `near`, not the padding copies.
    for (int32_t k : near) mn += m.PointArray[k].north, me += m.PointArray[k].east;
    mn /= std::max<size_t>(near.size(), 1);
    me /= std::max<size_t>(near.size(), 1);
    // Orders the points by their angle around that mean, so the outline runs round the middle
    // instead of crossing itself.
    std::sort(near.begin(), near.end(), [&](int32_t a, int32_t b) {
      return std::atan2(m.PointArray[a].north - mn, m.PointArray[a].east - me) <
             std::atan2(m.PointArray[b].north - mn, m.PointArray[b].east - me);
    });
    // Overwrites only the first near.size() vertices. When there are fewer distinct points than
    // vertices, the padding copies of the nearest point remain at the end.
    std::copy(near.begin(), near.end(), x.vertices.begin());
  }

  for (int k = 0; k < size.crossSections; ++k) {
    TDMCLASS& c = d->sections.emplace_back();
    // Names step by 100: "K0+0", "K0+100", "K0+200" and so on.
    CopyToField(c.name, sizeof c.name, Name("K0+", 100 * k));
    c.last = rnd.Below(kCrossSectionPoints);
    for (int i = 0; i <= c.last; ++i) {
      // Offsets are 0.5 m apart around the middle index. For example, last = 4 gives -1, -0.5, 0,
      // 0.5, 1. With an odd last such as 5, integer division gives -1 through 1.5.
      c.offset[i] = (i - c.last / 2) * 0.5;
      c.elevation[i] = rnd.Millimetres(40, 5);
      CopyToField(c.notes[i], sizeof c.notes[i], Name("N", i));
    }
  }
  return d;
}

std::string GenerateProjectFile(const ProjectSize& size, uint32_t seed) {
  auto d = GenerateProject(size, seed);
  // Passes the generated data through ContentOf to WriteProject and returns the resulting string.
  return WriteProject(ContentOf(*d));
}

namespace {

// The vertex indices a feature uses: the first `count` of its list.
template <class Feature>
std::span<const int32_t> UsedVertices(const Feature& f) {
  // A negative count gives an empty span, and a count above the list size is cut to the size.
  return std::span<const int32_t>(f.vertices)
      .first(std::clamp<size_t>(static_cast<size_t>(std::max(f.count, 0)), 0, f.vertices.size()));
}

}  // namespace

bool UsesPoint(const TLINE& line, int32_t k) {
  // A linear search of the used vertices only. Indices stored past `count` do not count as uses.
  return std::ranges::find(UsedVertices(line), k) != UsedVertices(line).end();
}

bool UsesPoint(const TPOLYGON& area, int32_t k) {
  return std::ranges::find(UsedVertices(area), k) != UsedVertices(area).end();
}

int32_t DamageMostUsedPoint(MapModel& m) {
  if (m.PointLast < 0) return -1;
  // One counter per point. Vertex indices outside [0, PointLast] are skipped.
  std::vector<int> uses(m.PointLast + 1);
  auto count = [&](std::span<const int32_t> v) {
    for (int32_t k : v)
      if (k >= 0 && k <= m.PointLast) ++uses[k];
  };
  for (int i = 0; i <= m.LineLast; ++i) count(UsedVertices(m.LineArray[i]));
  for (int i = 0; i <= m.PolygonLast; ++i) count(UsedVertices(m.PolygonArray[i]));
  // The first point with the highest count wins. With no lines or areas all counts are 0, so point
  // 0 is chosen.
  const int32_t k = static_cast<int32_t>(std::max_element(uses.begin(), uses.end()) - uses.begin());
  double& north = m.PointArray[k].north;
  // Tries the exponent bits from the lowest up and keeps the first flip that gives a finite value
  // above 1e17. For a generated north near 3400000 the biased exponent is 1044. Flipping bits 52
  // to 57 multiplies or divides by powers of two but stays below 1e17 (bit 57 gives about 1.5e16).
  // Bit 58 multiplies by 2^64, giving about 6.3e25, which is kept.
  for (int bit = 52; bit < 63; ++bit) {
    uint64_t b;
    std::memcpy(&b, &north, sizeof b);
    b ^= uint64_t{1} << bit;
    double flipped;
    std::memcpy(&flipped, &b, sizeof flipped);
    if (std::isfinite(flipped) && std::fabs(flipped) > 1e17) {
      north = flipped;
      break;
    }
  }
  return k;
}

}  // namespace qv::test
