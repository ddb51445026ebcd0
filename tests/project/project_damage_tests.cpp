// Damaged, truncated, unknown and unreadable files are refused with a
// message, and the project that was open stays as it was.
#include <gtest/gtest.h>

#include <functional>

#include "core/form1.h"
#include "core/project_file.h"
#include "platform/text.h"
#include "project_fixtures.h"
#include "project_snapshot.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::BuildFixture;
using test::Fixture;

// Cut keeps the first n bytes. An n past the end keeps everything.
std::string Cut(const std::string& b, size_t n) { return b.substr(0, n); }

// The fixture with the int32 at offset (f.*at + plus) set to v.
std::function<std::string(Fixture&)> Patch(size_t Fixture::*at, size_t plus, int32_t v) {
  // The member pointer and the offset are captured by value. The returned maker writes v as four
  // bytes at the fixture's recorded offset plus plus.
  return [=](Fixture& f) {
    test::ByteBuilder b{f.bytes};
    b.Patch32(f.*at + plus, v);
    return b.bytes;
  };
}

struct DamageCase {
  const char* name;
  std::function<std::string(Fixture&)> make;  // the damaged bytes
  // An empty detail means the file is expected to be refused as not a project at all.
  std::string detail;                          // the message after the path line
};

TEST(ProjectDamage, RefusedWithItsMessageAndTheOpenProjectUnchanged) {
  const Fixture good = BuildFixture(300);
  const size_t afterHeader = 10 + 18 * 4;
  // The expected message names the record the file ends in, counting from one.
  const std::string knownBeyond =
      "文件在已知点表的第 " + IntToStr((good.bytes.size() - afterHeader - 90) / 58 + 1) +
      " 条记录中结束 (共 100000 条)";
  const DamageCase cases[] = {
      {"bad magic", [](Fixture& f) { return "QAVIR6v301" + f.bytes.substr(10); }, ""},
      {"short file", [](Fixture&) { return std::string("QAVIR6"); }, ""},
      {"short header", [](Fixture& f) { return Cut(f.bytes, 10 + 4 * 10); }, "文件在文件头中结束"},
      {"count beyond the file", Patch(&Fixture::knownCountAt, 0, 100000), knownBeyond},
      {"negative count", Patch(&Fixture::knownCountAt, 0, -3), "已知点表的记录数 -3 无效"},
      {"vertex index 20000", Patch(&Fixture::lineAt, 44 + 4, 20000), "线 0 的顶点序号 20000 超出范围 (0 - 19999)"},
      {"negative vertex index", Patch(&Fixture::lineAt, 44, -1), "线 0 的顶点序号 -1 超出范围 (0 - 19999)"},
      {"negative vertex count", Patch(&Fixture::lineAt, 28, -2), "线 0 的顶点数 -2 无效"},
      {"vertex count beyond the file", Patch(&Fixture::lineAt, 28, 1 << 28), "文件在线 0 的顶点表的第 " + IntToStr((good.bytes.size() - good.lineAt - 44) / 4 + 1) +
              " 条记录中结束 (共 268435456 条)"},
      {"layer count 51", Patch(&Fixture::layerLastAt, 0, 50), "图层数 51 超出范围 (0 - 50)"},
      {"point count 20001", Patch(&Fixture::layerLastAt, 4, 20000), "点数 20001 超出范围 (0 - 20000)"},
      {"negative line count", Patch(&Fixture::layerLastAt, 8, -2), "线数 -1 超出范围 (0 - 10000)"},
      {"code count 101", Patch(&Fixture::layerLastAt, 24, 100), "代码数 101 超出范围 (0 - 100)"},
      {"layer name length 1000", Patch(&Fixture::layerNameAt, 0, 1000), "图层名 0 的长度 1000 超出范围 (0 - 255)"},
      {"road count 256", Patch(&Fixture::roadAt, 0, 256), "线路平曲线要素数 256 超出范围 (0 - 255)"},
      {"cross-section last 200", Patch(&Fixture::sectionsAt, 60, 200), "断面 0 的末点序号 200 超出范围 (-1 - 199)"},
      {"cut inside a point record", [](Fixture& f) { return Cut(f.bytes, f.pointsAt + f.pointSize + 30); },
       "文件在点表的第 2 条记录中结束 (共 3 条)"},
      {"cut inside the road block", [](Fixture& f) { return Cut(f.bytes, f.roadAt + 100); },
       "文件在线路数据中结束"},
      {"cut inside a line head", [](Fixture& f) { return Cut(f.bytes, f.lineAt + 10); }, "文件在线 0 中结束"},
      {"cut inside a cross section", [](Fixture& f) { return Cut(f.bytes, f.bytes.size() - 1); },
       "文件在断面数据的第 1 条记录中结束 (共 1 条)"},
  };

  test::TempDir dir;
  test::ScopedCurrentDirectory cwd(dir.path());
  ScriptedHost host;
  TForm1 form(host);
  // The good project is opened first. Each refusal can then be checked against this snapshot.
  ASSERT_TRUE(OpenProject(form, dir.Write("good.qvr", good.bytes)));
  const std::string before = test::Snapshot(form);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, because make receives a Fixture it may change.
    Fixture f = good;
    const std::string path = dir.Write("bad.qvr", c.make(f));
    // Clearing the messages makes sure exactly one message belongs to each refusal.
    host.messages.clear();
    EXPECT_FALSE(OpenProject(form, path));
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string& text = host.messages[0].text;
    if (c.detail.empty()) {
      EXPECT_EQ(text, "不是QAVIR6项目文件: " + path);
    } else {
      // A detail starting with "文件在" marks a cut file, which gets the "incomplete" heading. Every
      // other detail gets "damaged".
      const bool cut = c.detail.rfind("文件在", 0) == 0;
      EXPECT_EQ(text, std::string(cut ? "项目文件不完整" : "项目文件已损坏") + ", 未打开: " + path +
                          "\n" + c.detail);
    }
    EXPECT_EQ(host.messages[0].caption, "错误信息");
    // An empty FirstDifference means the open project is identical to the snapshot.
    EXPECT_EQ(test::FirstDifference(test::Snapshot(form), before), "");
    EXPECT_EQ(form.LabelFileName->Caption(), dir.File("good.qvr"));
  }
  host.messages.clear();
  // A missing path and a directory each get their own message. Using at() fails the test cleanly
  // if a message is absent.
  EXPECT_FALSE(OpenProject(form, dir.File("none.qvr")));
  EXPECT_EQ(host.messages.at(0).text, "文件不存在: " + dir.File("none.qvr"));
  EXPECT_FALSE(OpenProject(form, dir.path()));  // a directory
  EXPECT_EQ(host.messages.at(1).text, "所选的是文件夹, 不是文件: " + dir.path());
  EXPECT_EQ(test::FirstDifference(test::Snapshot(form), before), "");
}

// Layer, name and symbol indices outside their tables are no damage: they
// are kept as read.
TEST(ProjectDamage, IndicesOutsideTheirTablesAreKept) {
  // ParseProject is called directly, with no form, so the values can be read as parsed.
  Fixture f = BuildFixture(200);
  test::ByteBuilder b{f.bytes};
  b.Patch32(f.pointsAt + 4, 77);      // layer
  b.Patch32(f.pointsAt + 8, 5000);    // symbol
  b.Patch32(f.pointsAt + 24, 12345);  // name index
  b.Patch32(f.lineAt + 8, -9);        // line symbol
  ProjectData d;
  ASSERT_TRUE(ParseProject(b.bytes, Units{}, d).ok());
  EXPECT_EQ(d.map.PointArray[0].layer, 77);
  EXPECT_EQ(d.map.PointArray[0].symbol, 5000);
  EXPECT_EQ(d.map.PointArray[0].nameIndex, 12345);
  EXPECT_EQ(d.map.LineArray[0].symbol, -9);
  // A layer index outside the table is named "0", and a name index outside it gives an empty name.
  EXPECT_EQ(d.map.DxfLayerName(77), "0");
  EXPECT_EQ(d.map.PointName(12345), "");
}

}  // namespace
}  // namespace qv
