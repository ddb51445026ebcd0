// Shared helpers of the network and contour tests: deterministic sources and
// checks of the network's structure.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "core/tin.h"

namespace qv::test {

struct Point3 {
  double n, e, z;
};

// No jitter at all.
class ZeroRandom : public TinRandom {
 public:
  void Seed() override {}
  int32_t Below(int32_t) override { return 0; }
};

// A seeded generator, for reproducible jitter.
class SeededRandom : public TinRandom {
 public:
  explicit SeededRandom(unsigned seed) : gen_(seed) {}
  void Seed() override {}
  int32_t Below(int32_t n) override {
    return n == 0 ? 0 : static_cast<int32_t>(gen_() % static_cast<unsigned>(n));
  }

 private:
  std::mt19937 gen_;
};

inline TinPointSource PointsOf(const std::vector<Point3>& pts) {
  return [pts](const TinPointSink& take) {
    for (const auto& p : pts) take(p.n, p.e, p.z);
  };
}

// About 2000 survey points near 3,400,000 / 500,000 over 1.5 km on rolling
// ground, to millimetres and centimetres.
inline std::vector<Point3> Survey2000() {
  std::vector<Point3> pts;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> d(0.0, 1500.0);
  for (int i = 0; i < 2000; ++i) {
    const double x = std::round(d(gen) * 1000) / 1000, y = std::round(d(gen) * 1000) / 1000;
    const double z = 40 + 18 * std::sin(x / 230) * std::cos(y / 190) + 9 * std::sin((x + y) / 97);
    pts.push_back({3400000.0 + x, 500000.0 + y, std::round(z * 100) / 100});
  }
  return pts;
}

// Builds without jitter.
inline void Build(Tin& tin, const std::vector<Point3>& pts, double maxEdge = 1e9) {
  tin.random = std::make_unique<ZeroRandom>();
  BuildTin(tin, maxEdge, false, PointsOf(pts));
}

inline double EdgeLength(const Tin& tin, int32_t a, int32_t b) {
  return std::hypot(tin.north[a] - tin.north[b], tin.east[a] - tin.east[b]);
}

// Every triangle positively oriented, every link symmetric across the same
// two vertices, and no vertex index outside the points.
inline void ExpectValidNetwork(const Tin& tin) {
  for (int32_t t = 0; t <= tin.lastTriangle; ++t) {
    const TinTriangle& T = tin.triangles[t];
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(T.vertex[k], 0);
      ASSERT_LT(T.vertex[k], tin.pointCount);
    }
    const int32_t a = T.vertex[0], b = T.vertex[1], c = T.vertex[2];
    ASSERT_GT(Orient2d(tin.north[a], tin.east[a], tin.north[b], tin.east[b], tin.north[c],
                       tin.east[c]),
              0)
        << "triangle " << t;
    for (int k = 0; k < 3; ++k) {
      const int32_t u = T.neighbour[k];
      if (u < 0) continue;
      ASSERT_LE(u, tin.lastTriangle);
      const TinTriangle& U = tin.triangles[u];
      int back = -1;
      for (int i = 0; i < 3; ++i)
        if (U.neighbour[i] == t) back = i;
      ASSERT_GE(back, 0) << "link " << t << "->" << u << " does not point back";
      // The same edge, in the other direction.
      EXPECT_EQ(U.vertex[back], T.vertex[TinPrev(k)]);
      EXPECT_EQ(U.vertex[TinPrev(back)], T.vertex[k]);
    }
  }
}

}  // namespace qv::test
