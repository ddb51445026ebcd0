/*
 * Checks the DXF writer: each test drives WriteDxfCircle, WriteDxfInsert or a DxfWriter method
 * into an OutputSink that stays in memory, then compares the buffer with the expected group-code
 * lines built by DxfLines. The DxfContext holds the entity handle counter, so handles keep
 * counting across entities and across writers that share one context. A separate group checks that
 * AppendDxfReal prints the same digits as printf "%f", and one test runs in a child process so
 * that a file size limit makes the sink's write fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "dxf_lines.h"
#include "core/map_model.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::DxfLines;

struct DxfFixture : ::testing::Test {
  OutputSink sink;  // never opened: the bytes stay in its buffer
  DxfContext ctx;
  MapModel map;
  DxfWriter w{sink, ctx, map};
  // Returns the buffer and empties it, so each check sees only the lines written since the last
  // call.
  std::string Take() {
    std::string s = sink.Buffer();
    sink.Buffer().clear();
    return s;
  }
};

TEST_F(DxfFixture, CircleAsFirstEntityOfTheRun) {
  ctx.DxfLinetypeName = "BYLAYER";
  // The box 9,19 to 11,21 gives centre 10,20 and radius 1; the handle "1770" is hex for 6000, and
  // the counter then stands at 6001.
  EXPECT_EQ(WriteDxfCircle(w, 0, 3, 9, 19, 11, 21, 0), 0);
  EXPECT_EQ(Take(), DxfLines({"  0", "CIRCLE", "  5", "1770", "330", "1F", "100", "AcDbEntity",
                           "  8", "0", " 62", "3", "  6", "BYLAYER", "100", "AcDbCircle", " 10",
                           "10.000000", " 20", "20.000000", " 30", "0.000000", " 40",
                           "1.000000"}));
  EXPECT_EQ(ctx.DxfHandleCounter, 6001);
}

// The centre is the box midpoint and the radius half its width; the second case, with x1 4 and x2
// 1, still gives a positive radius of 1.5.
TEST_F(DxfFixture, CircleRadiusFromTheBoxWidth) {
  struct Case {
    double x1, y1, x2, y2;
    const char *cx, *cy, *r;
  } cases[] = {{0, 0, 2, 10, "1.000000", "5.000000", "1.000000"},
               {4, 0, 1, 0, "2.500000", "0.000000", "1.500000"}};
  for (const auto& c : cases) {
    WriteDxfCircle(w, 0, 1, c.x1, c.y1, c.x2, c.y2, 0);
    std::string s = Take();
    EXPECT_NE(s.find(DxfLines({" 10", c.cx, " 20", c.cy, " 30", "0.000000", " 40", c.r})),
              std::string::npos)
        << s;
  }
}

TEST_F(DxfFixture, Insert) {
  map.LayerNames[2] = "ROADS";
  EXPECT_EQ(WriteDxfInsert(w, 2, 7, "125", 100.5, 200.25, 0, 1, 0), 0);
  EXPECT_EQ(Take(), DxfLines({"  0", "INSERT", "  5", "1770", "100", "AcDbEntity", "  8", "ROADS",
                           " 62", "7", "100", "AcDbBlockReference", "  2", "125", " 10",
                           "100.500000", " 20", "200.250000", " 30", "0.000000", " 41",
                           "1.000000", " 42", "1.000000", " 43", "1.000000", " 50",
                           "0.000000"}));
}

TEST_F(DxfFixture, LayerLookup) {
  map.LayerNames[1] = "等高线";
  // A 300-byte name must come out whole, not cut to some buffer length.
  map.LayerNames[49] = std::string(300, 'L');  // longer than any fixed line buffer
  struct Case {
    int layer;
    std::string name;
  } cases[] = {{0, "0"},  {1, "等高线"}, {49, std::string(300, 'L')},
               {50, "0"}, {-1, "0"},     {1 << 30, "0"}};
  for (const auto& c : cases) {
    WriteDxfCircle(w, c.layer, 0, 0, 0, 1, 1, 0);
    std::string s = Take();
    EXPECT_NE(s.find(DxfLines({"  8", c.name, " 62"})), std::string::npos) << c.layer;
  }
  // Without a map every layer is "0".
  DxfWriter bare(sink, ctx);
  WriteDxfInsert(bare, 1, 0, "7", 0, 0, 0, 1, 0);
  EXPECT_NE(Take().find(DxfLines({"  8", "0", " 62"})), std::string::npos);
}

TEST_F(DxfFixture, HandlesGoOnAcrossEntitiesAndExports) {
  // A fresh context starts at 6000, so 4000 inserts bring it to 10000, written as hex "2710".
  for (int i = 0; i < 4000; ++i) WriteDxfInsert(w, 0, 0, "1", 0, 0, 0, 1, 0);
  Take();
  WriteDxfInsert(w, 0, 0, "1", 0, 0, 0, 1, 0);
  EXPECT_NE(Take().find(DxfLines({"  5", "2710"})), std::string::npos);
  // A second export with a new sink continues the sequence.
  OutputSink second;
  // The new writer shares ctx, so it goes on from 10001 ("2711").
  DxfWriter w2(second, ctx, map);
  WriteDxfCircle(w2, 0, 0, 0, 0, 1, 1, 0);
  EXPECT_NE(second.Buffer().find(DxfLines({"  5", "2711"})), std::string::npos);
}

// NaN and infinite values are written as zero, as the last lines of DxfReal show, and an empty
// linetype is written as BYLAYER.
TEST_F(DxfFixture, NeverNanOrInfAndNeverAnEmptyLinetype) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  double inf = std::numeric_limits<double>::infinity();
  WriteDxfCircle(w, 0, 0, nan, inf, -inf, 0, nan);
  WriteDxfInsert(w, 0, 0, "1", inf, nan, -inf, nan, inf);
  std::string s = Take();
  for (const char* bad : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(s.find(bad), std::string::npos);
  EXPECT_NE(s.find(DxfLines({"  6", "BYLAYER"})), std::string::npos);
}

TEST_F(DxfFixture, WidthRule) {
  struct Case {
    double w;
    const char* text;
  } cases[] = {{0, " 0.0"}, {0.0001, " 0.0"}, {0.00011, "0.000110"}, {2.5, "2.500000"}};
  for (const auto& c : cases) {
    ctx.DxfPolylineWidth = c.w;
    w.PolylineWidth();
    EXPECT_EQ(Take(), DxfLines({" 43", c.text})) << c.w;
  }
}

TEST(DxfSink, WriteErrorIsRememberedAndReported) {
  test::TempDir dir;
  // With a 1 MiB file size limit, 100000 circles cannot all be written, so Close must report
  // WriteFault::Write.
  EXPECT_TRUE(test::InChildWithFileSizeLimit(1 << 20, [&] {
    OutputSink sink;
    if (!sink.Open(dir.File("d.dxf"))) return false;
    DxfContext ctx;
    DxfWriter w(sink, ctx);
    for (int i = 0; i < 100000; ++i) WriteDxfCircle(w, 0, 0, 0, 0, 1, 1, 0);
    return sink.Close().fault == WriteFault::Write;
  }));
  EXPECT_TRUE(test::FolderNames(dir.path()).empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(DxfReal, SameDigitsAsPrintf) {
  std::vector<double> values = {0.0,       -0.0,       1.0,        -1.0,      0.0078125,
                                -0.0078125, 2.5e-7,    -4e-7,      1e-300,    0.5e-6,
                                1.5e-6,     99999999.9999995, 1e8,  -1e8 - 0.25, 1e15 + 0.5,
                                1e22,       -3.7e300,  3500000.0005, 512345.1234565, 0.1};
  // Ties at six decimals that binary can hold exactly: k / 128.
  for (int k = -300; k <= 300; ++k) values.push_back(k / 128.0 + 1000);
  uint64_t seed = 88172645463325252ull;
  // Xorshift with a fixed seed, so every run tests the same values.
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < 200000; ++i) {
    // Scales run from 2^-30 to 2^39.
    double scale = std::ldexp(1.0, int(next() % 70) - 30);
    // The top 53 bits divided by 2^53 give [0, 1); shifting by -0.5 and scaling spreads values of
    // both signs.
    double v = (double(next() >> 11) / double(1ull << 53) - 0.5) * scale;
    values.push_back(v);
    // Values with few decimals, as surveyed coordinates carry.
    values.push_back(double(int64_t(next() % 20000000000ull)) / 1000.0 - 1e7);
  }
  int mismatches = 0;
  for (double v : values) {
    std::string got;
    AppendDxfReal(got, v);
    char want[400];
    std::snprintf(want, sizeof want, "%f", v);
    // Only the first nine mismatches are reported, which keeps a broad failure readable.
    if (got != want && ++mismatches < 10) ADD_FAILURE() << want << " written as " << got;
  }
  EXPECT_EQ(mismatches, 0);
  std::string s;
  AppendDxfReal(s, std::numeric_limits<double>::quiet_NaN());
  AppendDxfReal(s, -std::numeric_limits<double>::infinity());
  // NaN and -infinity each become "0.000000", appended one after the other.
  EXPECT_EQ(s, "0.0000000.000000");
}

}  // namespace
}  // namespace qv
