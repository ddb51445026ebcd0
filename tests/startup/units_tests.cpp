#include <gtest/gtest.h>

#include <cmath>

#include "core/units.h"

namespace qv {
namespace {

TEST(Units, FormatAngle) {
  struct Case {
    double degrees;
    int unit;
    const char* text;
  } cases[] = {
      {90, 0, "90.0000"},         {90, 1, "100.0000"},     {90, 2, "1600.0000"},
      {12.5, 0, "12.3000"},       {-12.5, 0, "-12.3000"},  {0.0001, 0, "0.0000"},
      {359.99999, 0, "-0.0000"},  {360, 1, "400.0000"},    {12.5165, 0, "12.3059"},
      {12.516528, 0, "12.3100"},  {12.504166666666666, 0, "12.3015"},
      {45.25, 7, "45.2500"},      {-45.25, -1, "-45.2500"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatAngle(c.degrees, c.unit), c.text) << c.degrees << " " << c.unit;
}

TEST(Units, FormatDistance) {
  struct Case {
    double metres;
    int unit;
    const char* text;
  } cases[] = {
      {1, 1, "3.281"},     {100, 1, "328.083"}, {100, 2, "328.084"}, {100, 0, "100.000"},
      {-2.5, 0, "-2.500"}, {100, 3, "100.000"}, {10, 1, "32.808"},   {200, 1, "656.167"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDistance(c.metres, c.unit), c.text) << c.metres << " " << c.unit;
}

TEST(Units, AngleToDegrees) {
  struct Case {
    double value;
    int unit;
    double degrees;
  } cases[] = {
      {-10, 1, 351},  {400, 1, 0},   {6400, 2, 0},  {360, 0, 0},       {720, 0, 0},
      {100, 1, 90},   {1600, 2, 90}, {-10, 0, 350}, {12.3015, 0, 12.504166666666666},
      {90, 3, 0},     {90, -1, 0},   {-400.0, 1, 0},
  };
  for (const auto& c : cases) {
    double d = AngleToDegrees(c.value, c.unit);
    EXPECT_NEAR(d, c.degrees, 1e-9) << c.value << " " << c.unit;
    EXPECT_GE(d, 0);
    EXPECT_LT(d, 360);
  }
  for (double big : {1e300, -1e300, 1e20}) {
    double b = AngleToDegrees(big, 1);
    EXPECT_TRUE(b >= 0 && b < 360) << big;
  }
  // 359 59' 59.5" comes back just below a full turn.
  double d = AngleToDegrees(359.59595, 0);
  EXPECT_LT(d, 360);
  EXPECT_NEAR(d, 360 - 0.5 / 3600, 1e-9);
}

TEST(Units, DmsConversions) {
  struct Case {
    double dms;
    double degrees;
  } cases[] = {
      {12.3015, 12.504166666666666}, {12.29, 12.483333333333333}, {-12.30, -12.5},
      {0, 0},                        {360.0, 0},                  {400.0, 40},
  };
  for (const auto& c : cases) EXPECT_NEAR(DmsToDegreesRounded(c.dms), c.degrees, 1e-9) << c.dms;
  double tiny = DmsToDegreesRounded(359.59595);
  EXPECT_LT(tiny, 0);
  EXPECT_NEAR(tiny, -0.5 / 3600, 1e-9);

  EXPECT_EQ(DegreesToDms(0), 0);
  EXPECT_NEAR(DegreesToDms(12.5), 12.30, 1e-12);
  EXPECT_NEAR(DegreesToDms(-12.5), -12.30, 1e-12);
  EXPECT_NEAR(DegreesToDms(12.5165), 12.30594, 1e-9);
  EXPECT_GT(DegreesToDms(12.516528), 12.30995);
}

TEST(Units, DistanceToMeters) {
  struct Case {
    double value;
    int unit;
    double metres;
  } cases[] = {
      {12345678.9, 0, 2345678.9}, {10000000, 0, 10000000},       {20000000, 0, 0},
      {-12000000, 0, -12000000},  {40000000, 1, 2192024.384048768}, {100, 1, 30.48006096012195},
      {100, 2, 30.48},            {10000050, 0, 50},             {42, 5, 42},
      {1e300, 0, std::fmod(1e300, 1e7)},
  };
  for (const auto& c : cases) {
    double m = DistanceToMeters(c.value, c.unit);
    EXPECT_NEAR(m, c.metres, 1e-6) << c.value << " " << c.unit;
    if (c.value > 0) {
      EXPECT_GE(m, 0);
    }
  }
}

}  // namespace
}  // namespace qv
