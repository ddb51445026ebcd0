#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/units.h"
#include "platform/text.h"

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
      // No value loses whole ten-million multiples (zone-prefixed coordinates).
      {12345678.9, 0, 12345678.9}, {10000000, 0, 10000000},        {20000000, 0, 20000000},
      {-12000000, 0, -12000000},   {40000000, 1, 12192024.38404878}, {100, 1, 30.48006096012195},
      {100, 2, 30.48},             {10000050, 0, 10000050},         {42, 5, 42},
      {1e300, 0, 1e300},           {39512345.679, 0, 39512345.679},
  };
  for (const auto& c : cases) {
    double m = DistanceToMeters(c.value, c.unit);
    EXPECT_NEAR(m, c.metres, 1e-9 * std::max(1.0, std::fabs(c.metres))) << c.value << " " << c.unit;
  }
}

// Zone-prefixed coordinates, northings and elevations above ten million
// metres show as they are in every unit, and a change of units and back
// (text to metres to text, as the unit changes do) keeps them.
TEST(Units, LargeCoordinatesKeepTheirValueInEveryUnit) {
  struct Case {
    double metres;
    const char* feet;
    const char* interFeet;
  } cases[] = {
      {20512345.678, "67297587.445", "67297722.041"},
      {38572974.579, "126551500.765", "126551753.868"},
      {39512345.679, "129633420.782", "129633680.049"},
      {10000000.001, "32808333.337", "32808398.953"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metres);
    EXPECT_EQ(FormatDistance(c.metres, 0), FormatFixed(c.metres, 3));
    EXPECT_EQ(FormatDistance(c.metres, 1), c.feet);
    EXPECT_EQ(FormatDistance(c.metres, 2), c.interFeet);
    for (int unit : {1, 2}) {
      const std::string shown = FormatDistance(c.metres, unit);
      const double back = DistanceToMeters(StrToFloat(shown), unit);
      EXPECT_NEAR(back, c.metres, 0.001);
      EXPECT_EQ(FormatDistance(back, 0), FormatFixed(c.metres, 3));
    }
  }
}

// A Degree text is a valid DDD.MMSS text: an optional minus, the degrees, a
// point, two digits of minutes and two of seconds, both below 60.
bool ValidDegreeText(const std::string& text) {
  std::string_view t = text;
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  const size_t point = t.find('.');
  if (point == 0 || point == std::string_view::npos || t.size() != point + 5) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (i != point && (t[i] < '0' || t[i] > '9')) return false;
  return t[point + 1] < '6' && t[point + 3] < '6';
}

// Turn difference in seconds between two directions in degrees.
double SecondsBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d) * 3600;
}

// Every angle D M' S" with S = 59.4, 59.5 and 59.6 (each as a DDD.MMSS text
// reads back, and as the exact value), both signs: the text is valid,
// within half a second of the angle, and from 59.5 up the next whole minute.
TEST(Units, DegreeTextsAtTheMinuteCarryAreValidAndWithinHalfASecond) {
  struct Case {
    double seconds;
    bool nextMinute;
  } cases[] = {{59.4, false}, {59.5, true}, {59.6, true}};
  int checked = 0;
  for (const Case& c : cases)
    for (int d = 0; d < 360; ++d)
      for (int m = 0; m < 60; ++m) {
        const double read = AngleToDegrees(d + m * 0.01 + c.seconds * 0.0001, 0);
        const double exact = d + m / 60.0 + c.seconds / 3600;
        for (double angle : {read, exact, -read, -exact}) {
          const std::string text = FormatAngle(angle, 0);
          ASSERT_TRUE(ValidDegreeText(text)) << angle << " " << text;
          const double shown = AngleToDegrees(StrToFloat(text), 0);
          ASSERT_LE(SecondsBetween(shown, angle), 0.5 + 1e-6) << angle << " " << text;
          // The next whole minute, or this minute's 59 seconds.
          const double whole = (d * 3600 + m * 60 + (c.nextMinute ? 60 : 59)) / 3600.0;
          ASSERT_LT(SecondsBetween(shown, angle < 0 ? -whole : whole), 1e-6)
              << angle << " " << text;
          ++checked;
        }
      }
  EXPECT_EQ(checked, 3 * 21600 * 4);
  // The examples: never 99 or 60 seconds.
  struct Text {
    double dms;
    const char* text;
  } texts[] = {{64.59595, "65.0000"},  {0.03595, "0.0400"},  {12.30595, "12.3100"},
               {359.5959, "359.5959"}, {359.59594, "359.5959"}, {-64.59595, "-65.0000"}};
  for (const Text& t : texts) {
    const double degrees = t.dms < 0 ? -AngleToDegrees(-t.dms, 0) : AngleToDegrees(t.dms, 0);
    EXPECT_EQ(FormatAngle(degrees, 0), t.text) << t.dms;
  }
}

// A whole turn back gives zero without a sign, so no grid shows "-0.0000".
TEST(Units, AWholeTurnBackIsZeroWithoutASign) {
  const struct {
    double value;
    int unit;
  } cases[] = {{-360, 0}, {-400, 1}, {-6400, 2}, {-720, 0}, {360, 0}, {-0.0, 1}, {-0.0, 0}};
  for (const auto& c : cases) {
    const double d = AngleToDegrees(c.value, c.unit);
    EXPECT_EQ(d, 0) << c.value;
    EXPECT_FALSE(std::signbit(d)) << c.value;
    EXPECT_EQ(FormatAngle(d, c.unit), "0.0000") << c.value;
  }
}

// A value that is not a number is shown as printf shows it, never as a
// believable number, and the strict conversion refuses those texts.
TEST(Units, ValuesThatAreNotNumbersAreShownAsSuch) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    double value;
    const char* text;
  } cases[] = {{nan, "nan"}, {-nan, "nan"}, {inf, "inf"}, {-inf, "-inf"}};
  for (const auto& c : cases)
    for (int unit : {0, 1, 2, 7}) {
      EXPECT_EQ(FormatDistance(c.value, unit), c.text) << unit;
      EXPECT_EQ(FormatAngle(c.value, unit), c.text) << unit;
      double v = 0;
      EXPECT_FALSE(TryStrToFloat(FormatDistance(c.value, unit), v));
      EXPECT_TRUE(ShowsNoNumber(c.text));
    }
  EXPECT_FALSE(ShowsNoNumber("0.000"));
  EXPECT_FALSE(ShowsNoNumber("NAN"));
}

}  // namespace
}  // namespace qv
