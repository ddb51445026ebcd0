// The cross-section page: showing a section, and the text and DXF exports.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <tuple>

#include "core/form1.h"
#include "exchange/cross_sections.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// One point as the tests write it into a section: the offset, the elevation and the note text.
struct Pt {
  double offset, elevation;
  const char* note;
};

// Fills the arrays from index 0 in the order given and sets last to the index of the final point,
// so three points give last = 2 and an empty list gives -1, which the page treats as a section
// without points.
TDMCLASS Section(std::string_view name, std::initializer_list<Pt> pts) {
  TDMCLASS s;
  // The field's own size goes with every copy, so a long name or note is bounded by its field.
  CopyToField(s.name, sizeof s.name, name);
  int j = 0;
  for (const auto& p : pts) {
    s.offset[j] = p.offset;
    s.elevation[j] = p.elevation;
    CopyToField(s.notes[j], sizeof s.notes[j], p.note);
    ++j;
  }
  s.last = j - 1;
  return s;
}

// Directory iteration order is unspecified, so the names are sorted before comparing. Byte order
// puts upper case before lower case and UTF-8 names such as 断面3.txt after every ASCII name, as the
// expected lists below show.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Every line, the last one included, ends in CR LF, the line end the exported files are compared
// against.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Members are built in declaration order, so host exists before form is constructed on it. tmp
// gives each test its own empty export directory.
class CrossSectionPage : public ::testing::Test {
 protected:
  // Pushes the section and its list entry together, so list index i stands for section i; one test
  // below adds an entry with no section behind it on purpose.
  void Add(const TDMCLASS& s) {
    form.st().sections.CrossSectionList.push_back(s);
    form.ListBox1->AddItem(SectionName(s));
  }
  // Runs a command the way a click does; the directory chooser answers dir.
  void Export(void (TForm1::*command)(), const std::string& dir) {
    // Tests check how many answers are left. One left means the dialog was never shown; none left
    // means it was shown and answered. An empty answer stands for a cancelled dialog.
    host.directoryAnswers = {dir};
    // Errors raised by the command end up in host.exceptions instead of leaving the test, which is
    // why the tests compare that list.
    form.RunEvent([&] { (form.*command)(); });
  }
  std::vector<std::pair<double, double>> ChartPoints() const { return form.Chart1->Series1.Points; }

  ScriptedHost host;
  TForm1 form{host};
  test::TempDir tmp;
};

// Three decimals, three spaces between columns, and the note last. -0.0004 rounds to "-0.000" and
// keeps its sign.
TEST(SectionText, LineOfOnePoint) {
  TDMCLASS s = Section("K0", {{-12.5, 102.345, "ditch"}, {10, 100, ""}, {0.0004, -0.0004, "a"}});
  EXPECT_EQ(SectionTextLine(s, 0), "-12.500   102.345   ditch");
  EXPECT_EQ(SectionTextLine(s, 1), "10.000   100.000   ");
  EXPECT_EQ(SectionTextLine(s, 2), "0.000   -0.000   a");
}

// memset leaves no terminator, so the name must stop at 52 bytes and a note at 50. A default
// TDMCLASS prints its first point as 999999.900. SectionLast clamps negatives to -1 and anything
// above 199 to 199, so at most 200 points are read.
TEST(SectionText, UnterminatedFieldsAndLastAreBounded) {
  TDMCLASS s;
  std::memset(s.name, 'N', sizeof s.name);
  std::memset(s.notes[0], 'x', sizeof s.notes[0]);
  std::memset(s.notes[1], 'y', sizeof s.notes[1]);
  EXPECT_EQ(SectionName(s), std::string(52, 'N'));
  EXPECT_EQ(SectionNote(s, 0), std::string(50, 'x'));
  EXPECT_EQ(SectionTextLine(s, 0), "999999.900   999999.900   " + std::string(50, 'x'));
  for (auto [last, bounded] : {std::pair{-1, -1}, {-7, -1}, {0, 0}, {199, 199}, {200, 199}, {1 << 30, 199}}) {
    s.last = last;
    EXPECT_EQ(SectionLast(s), bounded) << last;
  }
}

// The memo keeps the stored order, while the chart sorts by offset. The two points at offset 5
// keep their stored order (101.5 before 99).
TEST_F(CrossSectionPage, ClickShowsSectionSortedInChartStoredInMemo) {
  Add(Section("K1", {{1, 1, ""}}));
  Add(Section("K2+040", {{5, 101.5, "edge"}, {-12.5, 102.345, "ditch"}, {0, 100, ""}, {5, 99, "b"}}));
  form.ListBox1->UserClick(1);
  EXPECT_EQ(form.Chart1->Series1.Title, "K2+040");
  EXPECT_EQ(form.Memo2->Lines(),
            (std::vector<std::string>{"5.000   101.500   edge", "-12.500   102.345   ditch",
                                      "0.000   100.000   ", "5.000   99.000   b"}));
  EXPECT_EQ(ChartPoints(), (std::vector<std::pair<double, double>>{
                               {-12.5, 102.345}, {0, 100}, {5, 101.5}, {5, 99}}));
  EXPECT_TRUE(host.exceptions.empty());
}

// Index -1, an entry with no section, an index past the end and a click on an empty list all leave
// the memo's "kept" line and the empty chart untouched.
TEST_F(CrossSectionPage, ClickWithoutSelectionOrSectionChangesNothing) {
  form.ListBox1->UserClick(0);  // an empty list
  form.Memo2->Add("kept");
  Add(Section("K1", {{1, 1, ""}}));
  form.ListBox1->AddItem("no section behind it");
  for (int index : {-1, 1, 7}) form.ListBox1->UserClick(index);
  EXPECT_EQ(form.Memo2->Lines(), std::vector<std::string>{"kept"});
  EXPECT_TRUE(form.Chart1->Series1.Points.empty());
}

// A click on a section with no points empties the memo. last = 100000 is clamped to 200 lines. A
// NaN offset is printed but keeps its point out of the chart.
TEST_F(CrossSectionPage, SectionsWithoutPointsOrWithTooLargeLast) {
  TDMCLASS empty = Section("E", {});
  TDMCLASS huge = Section("H", {{1, 2, "n"}});
  huge.last = 100000;
  TDMCLASS broken = Section("B", {{1, 2, "n"}});
  broken.offset[0] = std::nan("");
  for (const auto& s : {empty, huge, broken}) Add(s);
  form.ListBox1->UserClick(0);
  EXPECT_TRUE(form.Memo2->Lines().empty());
  EXPECT_TRUE(ChartPoints().empty());
  form.ListBox1->UserClick(1);
  EXPECT_EQ(form.Memo2->Lines().size(), 200u);
  EXPECT_EQ(ChartPoints().size(), 200u);
  form.ListBox1->UserClick(2);  // a value that is no number stays out of the chart
  EXPECT_EQ(form.Memo2->Lines(), std::vector<std::string>{"nan   2.000   n"});
  EXPECT_TRUE(ChartPoints().empty());
}

// A value that is not a number (or an infinity) shows as such, never as a
// believable 0.000, and the text export refuses it as the DXF export does:
// before the dialog, nothing written.
TEST_F(CrossSectionPage, ValuesThatAreNotNumbersAreShownAndNotExported) {
  // K0 comes first so that K1 sits at index 1. The message names the section and the point's
  // 1-based number.
  Add(Section("K0", {{1, 2, ""}}));
  Add(Section("K1", {{10, 100, "a"}, {20, 90, "b"}}));
  struct Case {
    int point;
    double offset, elevation;
    const char* line;
    const char* message;
  } cases[] = {
      {0, std::nan(""), 100, "nan   100.000   a", "断面K1的第1点坐标无效"},
      {1, 20, HUGE_VAL, "20.000   inf   b", "断面K1的第2点坐标无效"},
      {1, -HUGE_VAL, 90, "-inf   90.000   b", "断面K1的第2点坐标无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The section is rebuilt on each pass, so only the point of the current case is invalid.
    TDMCLASS& s = form.st().sections.CrossSectionList[1];
    s = Section("K1", {{10, 100, "a"}, {20, 90, "b"}});
    s.offset[c.point] = c.offset;
    s.elevation[c.point] = c.elevation;
    form.ListBox1->UserClick(1);
    // Only the line's start is compared: the offset, the elevation and the note.
    EXPECT_EQ(form.Memo2->Lines()[c.point].substr(0, std::strlen(c.line)), c.line);
    // Both exports must refuse before asking for a directory, so the answer stays unused and
    // nothing is written.
    for (auto command : {&TForm1::N4Click, &TForm1::DXF2Click}) {
      host.exceptions.clear();
      Export(command, tmp.path());
      EXPECT_EQ(host.exceptions, std::vector<std::string>{c.message});
      EXPECT_EQ(host.directoryAnswers.size(), 1u) << "the dialog is not shown";
      EXPECT_TRUE(ListDir(tmp.path()).empty());
    }
  }
}

// A section without points still gets its file, and that file is empty.
TEST_F(CrossSectionPage, TextExportWritesOneFilePerSection) {
  Add(Section("K1", {{5, 101.5, "edge"}, {-12.5, 102.345, "ditch"}}));
  Add(Section("K2", {}));
  form.ListBox1->SetItemIndex(0);
  Export(&TForm1::N4Click, tmp.path());
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"K1.txt", "K2.txt"}));
  EXPECT_EQ(tmp.Read("K1.txt"), "5.000   101.500   edge\r\n-12.500   102.345   ditch\r\n");
  EXPECT_EQ(tmp.Read("K2.txt"), "");
  // The page shows the last section; the list's selection stays.
  EXPECT_EQ(form.Chart1->Series1.Title, "K2");
  EXPECT_EQ(form.ListBox1->ItemIndex(), 0);
  // An existing file is replaced.
  tmp.Write("K2.txt", "old");
  // A trailing separator on the chosen directory gives the same file names.
  Export(&TForm1::N4Click, tmp.path() + "/");
  EXPECT_EQ(tmp.Read("K2.txt"), "");
  EXPECT_EQ(ListDir(tmp.path()).size(), 2u);
}

// Without sections the answer stays unused; with a cancelled dialog it is consumed, yet no file,
// message or memo change follows.
TEST_F(CrossSectionPage, NothingWrittenWithoutSectionsOrWhenCancelled) {
  for (auto command : {&TForm1::N4Click, &TForm1::DXF2Click}) {
    Export(command, tmp.path());  // no sections: the dialog is not shown
    EXPECT_EQ(host.directoryAnswers.size(), 1u);
  }
  Add(Section("K1", {{1, 2, ""}}));
  form.Memo2->Add("kept");
  for (auto command : {&TForm1::N4Click, &TForm1::DXF2Click}) {
    Export(command, "");  // cancelled
    EXPECT_TRUE(host.directoryAnswers.empty());
  }
  EXPECT_TRUE(ListDir(tmp.path()).empty());
  EXPECT_EQ(form.Memo2->Lines(), std::vector<std::string>{"kept"});
  EXPECT_TRUE(host.exceptions.empty());
}

// Group codes are right-aligned in three columns. Layer 0 and a z of 0.000 are fixed.
std::vector<std::string> Vertex(const char* handle, const char* x, const char* y) {
  return {"  0", "VERTEX", "  5", handle, "  8", "0", " 10", x, " 20", y, " 30", "0.000"};
}

// An ENTITIES section only, with no header. Group 66 = 1 marks that vertices follow the POLYLINE,
// and SEQEND closes them.
std::string DxfFile(const char* polyline, std::vector<std::vector<std::string>> vertices,
                    const char* seqend) {
  std::vector<std::string> l = {"  0", "SECTION", "  2", "ENTITIES", "  0", "POLYLINE", "  5",
                                polyline, "  8", "0", " 62", "1", " 66", "1", " 10", "0.0",
                                " 20", "0.0", " 30", "0.0"};
  for (const auto& v : vertices) l.insert(l.end(), v.begin(), v.end());
  l.insert(l.end(), {"  0", "SEQEND", "  5", seqend, "  8", "0", "  0", "ENDSEC", "  0", "EOF"});
  return Joined(l);
}

// Reads each DXF file with ezdxf's recovering reader: per file the counts of
// errors and fixes, the entities with their handles and the vertices.
std::string ReadWithEzdxf(const std::vector<std::string>& files) {
  // stderr is merged into the output, so a Python error turns up in the compared string. Each file
  // prints the audit's error and fix counts, its entities as type#handle, and the vertices in %g
  // form.
  std::string cmd =
      "/usr/bin/python3 -c '"
      "import sys, ezdxf\n"
      "from ezdxf import recover\n"
      "for p in sys.argv[1:]:\n"
      "    doc, aud = recover.readfile(p)\n"
      "    ents = list(doc.modelspace())\n"
      "    print(len(aud.errors), len(aud.fixes), \" \".join(e.dxftype() + \"#\" + e.dxf.handle for e in ents),"
      " \" \".join(\"%g,%g\" % (v.dxf.location.x, v.dxf.location.y) for e in ents for v in e.vertices))\n"
      "' 2>&1";
  for (const auto& f : files) cmd += " '" + f + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "cannot run python3";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A nonzero status is appended, so a failed run cannot equal the expected text.
  int rc = pclose(p);
  if (rc != 0) out += "exit status " + std::to_string(rc);
  return out;
}

TEST_F(CrossSectionPage, DxfExportOfTwoSectionsWithHandlesFromEA60) {
  Add(Section("K1", {{10, 100, "a"}, {-12.5, 102.345, "b"}, {0.0001, 0.0000001, "c"}}));
  Add(Section("K2", {}));
  Export(&TForm1::DXF2Click, tmp.path());
  ASSERT_TRUE(host.exceptions.empty());
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"K1.dxf", "K2.dxf"}));
  std::string k1 = DxfFile("EA60",
                           {Vertex("EA61", "2", "100"), Vertex("EA62", "-2.5", "102.345"),
                            Vertex("EA63", "0.00002", "1E-7")},
                           "EA64");
  EXPECT_EQ(tmp.Read("K1.dxf"), k1);
  EXPECT_EQ(tmp.Read("K2.dxf"), DxfFile("EA65", {}, "EA66"));
  // The memo is emptied; the chart keeps the last title with no points.
  EXPECT_TRUE(form.Memo2->Lines().empty());
  EXPECT_EQ(form.Chart1->Series1.Title, "K2");
  EXPECT_TRUE(ChartPoints().empty());
  // Zero errors and zero fixes from the recovering reader show that both files read as written.
  EXPECT_EQ(ReadWithEzdxf({tmp.File("K1.dxf"), tmp.File("K2.dxf")}),
            "0 0 POLYLINE#EA60 2,100 -2.5,102.345 2e-05,1e-07\n"
            "0 0 POLYLINE#EA65 \n");

  // A new export starts again at EA60, and numbers keep their "." whatever
  // the locale.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // std::locale owns the facet it is given. The old global locale is restored before any check can
  // return early.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
  test::TempDir again;
  Export(&TForm1::DXF2Click, again.path());
  std::locale::global(old);
  EXPECT_EQ(again.Read("K1.dxf"), k1);
}

TEST_F(CrossSectionPage, DxfScalesGoWithOffsetAndElevation) {
  Add(Section("K1", {{10, 100, ""}}));
  struct Case {
    const char *edit2, *edit4, *x, *y;
  } cases[] = {{"200", "1000", "2", "100"}, {"1000", "200", "10", "20"}, {" 500 ", "1e3", "5", "100"}};
  for (const auto& c : cases) {
    form.Edit2->SetText(c.edit2);
    form.Edit4->SetText(c.edit4);
    Export(&TForm1::DXF2Click, tmp.path());
    EXPECT_EQ(tmp.Read("K1.dxf"), DxfFile("EA60", {Vertex("EA61", c.x, c.y)}, "EA62")) << c.edit2;
  }
}

// The fourth case overflows: 1e300 × 1e308 / 1000 is out of the double range, so the scaled
// coordinate is invalid. Unlike a finished export, a refused one keeps the memo.
TEST_F(CrossSectionPage, BadScalesOrValuesWriteNothing) {
  TDMCLASS empty = Section("E", {});
  TDMCLASS k1 = Section("K1", {{10, 100, ""}});
  Add(empty);
  Add(k1);
  struct Case {
    const char *edit2, *edit4;
    double offset;
    const char* message;
  } cases[] = {
      {"abc", "1000", 10, "'abc' is not a valid floating point value"},
      {"200", "", 10, "'' is not a valid floating point value"},
      {"200", "1000", std::nan(""), "断面K1的第1点坐标无效"},
      {"1e308", "1000", 1e300, "断面K1的第1点坐标无效"},
  };
  for (const auto& c : cases) {
    host.exceptions.clear();
    form.Edit2->SetText(c.edit2);
    form.Edit4->SetText(c.edit4);
    // Index 1 is K1, because E, which has no points, was added first.
    form.st().sections.CrossSectionList[1].offset[0] = c.offset;
    form.Memo2->SetLines({"kept"});
    Export(&TForm1::DXF2Click, tmp.path());
    EXPECT_EQ(host.exceptions, std::vector<std::string>{c.message}) << c.edit2;
    EXPECT_EQ(host.directoryAnswers.size(), 1u) << "the dialog is not shown";
    EXPECT_TRUE(ListDir(tmp.path()).empty());
    EXPECT_EQ(form.Memo2->Lines(), std::vector<std::string>{"kept"});
  }
}

// A directory named B.txt makes the second write fail after A.txt is written. A.txt stays, and one
// message names the path and EISDIR.
TEST_F(CrossSectionPage, FailedWriteIsReportedAndEarlierFilesStay) {
  Add(Section("A", {{1, 2, ""}}));
  Add(Section("B", {{3, 4, ""}}));
  fs::create_directory(tmp.File("B.txt"));  // a directory holds the second name
  Export(&TForm1::N4Click, tmp.path());
  ASSERT_EQ(host.exceptions.size(), 1u);
  EXPECT_EQ(host.exceptions[0],
            WriteFailureMessage(tmp.File("B.txt"), WriteResult{WriteFault::Folder, EISDIR}));
  EXPECT_EQ(tmp.Read("A.txt"), "1.000   2.000   \r\n");
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"A.txt", "B.txt"}));
  host.exceptions.clear();
  Export(&TForm1::DXF2Click, tmp.File("missing"));
  EXPECT_EQ(host.exceptions.size(), 1u);
}

TEST(SectionFileName, UnsafeNamesAreMadeSafe) {
  struct Case {
    std::string name, file;
  } cases[] = {
      {"K1+020", "K1+020"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"..", ".."},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"tab\there\r\n", "tab_here__"},
      {"", U8(u8"断面3")},
      {"CON", "_CON"},
      {"lpt1.x", "_lpt1.x"},
      {"COM10", "COM10"},
      {"\xB6\xCF\xC3\xE6", U8(u8"断面")},                      // GBK text
      {"\x81\x5C\xD5\x7C", GbkToUtf8("\x81\x5C\xD5\x7C")},     // trail bytes "\" and "|" belong to their characters
      {"a\x81", "a_"},                                        // a lead byte without its trail byte
  };
  for (const auto& c : cases) {
    std::string file = SafeSectionFileName(c.name, 3);
    EXPECT_EQ(file, c.file) << c.name;
    EXPECT_EQ(file.find('/'), std::string::npos);
  }
}

// Clashes are found without regard to case and after the replacements. "a" meets "A" and becomes
// a(2). "A(2)" then meets that a(2) and becomes A(2)(2). "x/y" turns into x_y, so the later "x_y"
// gets (2). Empty names take their 1-based position: 断面5 and 断面6.
TEST(SectionFileName, EveryNameOfOneExportIsDistinct) {
  std::vector<std::string> names = {"A", "a", "A", "A(2)", "", "", "x/y", "x_y"};
  EXPECT_EQ(SectionFileNames(names, ".txt"),
            (std::vector<std::string>{"A.txt", "a(2).txt", "A(3).txt", "A(2)(2).txt",
                                      U8(u8"断面5.txt"), U8(u8"断面6.txt"), "x_y.txt",
                                      "x_y(2).txt"}));
}

// "../up" becomes .._up, "/abs" becomes _abs, the empty third name becomes 断面3, and "." plus
// ".txt" gives ..txt. Only "out" in the parent shows that no file left the chosen directory.
TEST_F(CrossSectionPage, UnsafeNamesStayInsideTheChosenDirectory) {
  fs::create_directory(tmp.File("out"));
  for (const char* name : {"../up", "/abs", "", "same", "same", "."}) Add(Section(name, {{1, 2, ""}}));
  for (auto command : {&TForm1::N4Click, &TForm1::DXF2Click}) Export(command, tmp.File("out"));
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{"out"});
  EXPECT_EQ(ListDir(tmp.File("out")),
            (std::vector<std::string>{".._up.dxf", ".._up.txt", "..dxf", "..txt", "_abs.dxf",
                                      "_abs.txt", "same(2).dxf", "same(2).txt", "same.dxf",
                                      "same.txt", U8(u8"断面3.dxf"), U8(u8"断面3.txt")}));
}

}  // namespace
}  // namespace qv
