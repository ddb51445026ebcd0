/*
 * Checks the road's DXF output in two ways. The first test compares the exact group-code text
 * written for roads of zero, one and three vertices, and for a unit factor, and checks that the
 * handle counter advances only when a polyline is written. The second wraps several written
 * entities in a small drawing of its own and has Python's ezdxf read and audit that file. It then
 * compares ezdxf's listing of the entities with an expected text, and the test is skipped when
 * ezdxf cannot be imported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "dxf_lines.h"
#include "core/map_model.h"
#include "core/road_view.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::DxfLines;

// Every expected road polyline starts with this head: handle 1770, layer "0", linetype "1" and
// linetype scale 1. Each case's tail follows it.
const std::vector<std::string> kRoadHead = {
    "  0", "LWPOLYLINE", "  5", "1770", "330", "1F", "100", "AcDbEntity", "  8", "0",
    " 62", "0",          "  6", "1",    " 48", "1.000000", "100", "AcDbPolyline"};

// Takes a by value, so the caller's vector stays unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RoadDxf, PolylineForNoneOneAndThreePoints) {
  struct Case {
    int count;
    double unit;
    std::vector<std::string> tail;  // after the head; empty count: nothing at all
  } cases[] = {
      {0, 1, {}},
      {1, 1, {" 90", "1", " 70", " 0", " 43", " 0.0", " 10", "2000.000000", " 20", "1000.000000"}},
      {3, 1, {" 90", "3", " 70", " 0", " 43", " 0.0", " 10", "2000.000000", " 20", "1000.000000",
              " 10", "2100.500000", " 20", "1200.250000", " 10", "2300.000000", " 20",
              "1100.000000"}},
      // In international feet the vertices are written in metres.
      {1, 0.3048, {" 90", "1", " 70", " 0", " 43", " 0.0", " 10", "609.600000", " 20",
                   "304.800000"}},
  };
  for (const auto& c : cases) {
    TROAD road;
    road.hCount = c.count;
    // Index 0 is unused; hCount alone decides how many of vertices 1 to 3 are written. East goes
    // out as code 10 and north as code 20, each times the unit factor: 2000 × 0.3048 = 609.6 and
    // 1000 × 0.3048 = 304.8.
    const double n[] = {0, 1000, 1200.25, 1100}, e[] = {0, 2000, 2100.5, 2300};
    for (int i = 1; i <= 3; ++i) road.ipN[i] = n[i], road.ipE[i] = e[i];
    OutputSink sink;
    DxfContext ctx;
    ctx.DxfPolylineWidth = 7.5;  // left by an earlier writer; the road keeps its own
    DxfWriter w(sink, ctx);
    // The result is 1 even when the road has no vertices and nothing is written.
    EXPECT_EQ(WriteRoadDxf(road, w, c.unit), 1);
    std::string expect = c.count ? DxfLines(Concat(kRoadHead, c.tail)) : "";
    EXPECT_EQ(sink.Buffer(), expect) << c.count;
    // The counter starts at 6000 and gains one for each polyline written.
    EXPECT_EQ(ctx.DxfHandleCounter, c.count ? 6001 : 6000);
  }
}

// A small drawing of our own around the entities: header, a linetype "1",
// layer "ROADS", block "125", then the entities.
std::string Drawing(const std::string& entities) {
  auto L = [](std::vector<std::string> v) { return DxfLines(v); };
  std::string s = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015";
  s += L({"  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LTYPE",
          "  0", "LTYPE", "  2", "1", " 70", "0", "  3", "", " 72", "65", " 73", "0", " 40",
          "0.0", "  0", "ENDTAB", "  0", "TABLE", "  2", "LAYER", "  0", "LAYER", "  2",
          "ROADS", " 70", "0", " 62", "7", "  6", "CONTINUOUS", "  0", "ENDTAB", "  0",
          "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  8", "0", "  2", "125",
          " 70", "0", " 10", "0.0", " 20", "0.0", " 30", "0.0", "  3", "125", "  0", "ENDBLK",
          "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"});
  // The entities go inside the ENTITIES section, between the tables and blocks above and the
  // closing ENDSEC and EOF below.
  s += entities;
  s += L({"  0", "ENDSEC", "  0", "EOF"}) + "\r\n";
  return s;
}

TEST(RoadDxf, IndependentReaderAcceptsTheEntities) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-ezdxf is not installed";
  MapModel map;
  // The circle and the first insert name layer 3, so ezdxf sees them on ROADS.
  map.LayerNames[3] = "ROADS";
  OutputSink sink;
  DxfContext ctx;
  DxfWriter w(sink, ctx, map);
  TROAD road;
  road.hCount = 3;
  road.ipN[1] = 1000, road.ipE[1] = 2000;
  road.ipN[2] = 1100, road.ipE[2] = 2100;
  road.ipN[3] = 1050, road.ipE[3] = 2200;
  WriteRoadDxf(road, w, 1);
  // A second write on the same writer goes on with the next handle: the five entities take handles
  // 1770 to 1774.
  road.hCount = 1;
  WriteRoadDxf(road, w, 1);
  WriteDxfCircle(w, 3, 1, 9, 19, 11, 21, 5);
  WriteDxfInsert(w, 3, 2, "125", 100.5, 200.25, 0, 1, 30);
  WriteDxfInsert(w, 99, 2, "125", 1, 2, 0, 0.5, 0);  // a layer outside the table: "0"
  test::TempDir dir;
  std::string path = dir.Write("road.dxf", Drawing(sink.Buffer()));
  std::string out = dir.File("out.txt");
  std::string script =
      "import ezdxf,sys\n"
      "doc=ezdxf.readfile(sys.argv[1])\n"
      "a=doc.audit()\n"
      "print('errors',len(a.errors))\n"
      "for e in doc.modelspace():\n"
      "  t=e.dxftype()\n"
      "  if t=='LWPOLYLINE': print(t,e.dxf.handle,e.dxf.layer,e.dxf.linetype,"
      "[tuple(round(c,3) for c in p[:2]) for p in e.get_points()],e.closed)\n"
      "  elif t=='CIRCLE': print(t,e.dxf.handle,e.dxf.layer,e.dxf.center,e.dxf.radius)\n"
      "  else: print(t,e.dxf.handle,e.dxf.layer,e.dxf.name,e.dxf.insert,e.dxf.xscale,"
      "e.dxf.rotation)\n";
  std::string py = dir.Write("check.py", script);
  // A zero status means the script ran without error; its listing goes to out.txt.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + py + " " + path + " > " + out).c_str()), 0);
  EXPECT_EQ(dir.Read("out.txt"),
            "errors 0\n"
            "LWPOLYLINE 1770 0 1 [(2000.0, 1000.0), (2100.0, 1100.0), (2200.0, 1050.0)] False\n"
            "LWPOLYLINE 1771 0 1 [(2000.0, 1000.0)] False\n"
            "CIRCLE 1772 ROADS (10.0, 20.0, 5.0) 1.0\n"
            "INSERT 1773 ROADS 125 (100.5, 200.25, 0.0) 1.0 30.0\n"
            "INSERT 1774 0 125 (1.0, 2.0, 0.0) 0.5 0.0\n");
}

}  // namespace
}  // namespace qv
