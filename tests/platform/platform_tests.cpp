// The platform layer: components, the form's event handling, the scripted
// host, the recording device context, text and numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/form1.h"
#include "platform/device_context.h"
#include "platform/text.h"

namespace qv {
namespace {

TEST(FloatToStr, GeneralFormat) {
  struct Case {
    double v;
    const char* s;
  } cases[] = {
      {3456789.1, "3456789.1"},
      {512345, "512345"},
      {0, "0"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.0000442615029219009, "0.0000442615029219009"},
      {0.0000099, "9.9E-6"},
      {1e-5, "0.00001"},
      {-1.5e-7, "-1.5E-7"},
      {1e15, "1E15"},
      {1e16, "1E16"},
      {1e100, "1E100"},
      {-2.5, "-2.5"},
      {123456789012345., "123456789012345"},
      {1234567890123456., "1.23456789012346E15"},
      {1234567890.123456789, "1234567890.12346"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {999999999999999.9, "1E15"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  // Streaming the value names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.s) << c.v;
}

// Whitespace (including tab, CR and LF) is allowed around the number, and so is one sign. Digits
// may be missing on one side of the point, as in ".5" and "5.". Underflow such as 1e-400 reads as
// 0, but overflow such as 1e400 is refused. The words inf and nan are refused, and so are hex,
// comma decimals, doubled signs and inner spaces.
TEST(StrToFloat, Strict) {
  struct Good {
    const char* text;
    double v;
  } good[] = {{" 12.5 ", 12.5}, {"-1e3", -1000}, {"+3", 3},     {".5", 0.5},
              {"5.", 5},        {"\t-0\r\n", 0}, {"1E-2", 0.01}, {"1e-400", 0}};
  for (const auto& c : good) EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.v) << c.text;
  // Each bad text must make StrToFloat throw and must make TryStrToFloat return false.
  for (const char* bad : {"12a", "", "  ", "1,5", "inf", "nan", "1e400", "--1", "+-1", "- 1",
                          "1 2", "0x10", "e5"}) {
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    // Presetting v to 7 shows that a failed TryStrToFloat leaves its output untouched.
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v));
    EXPECT_EQ(v, 7);
  }
  // The message quotes the rejected text exactly as given.
  try {
    StrToFloat("12a");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid floating point value");
  }
}

// StrToInt is strict in the same way: it takes surrounding spaces and one sign, and refuses
// decimals, exponents and anything outside int.
TEST(StrToInt, Strict) {
  struct Good {
    const char* text;
    int v;
  } good[] = {{"42", 42}, {" -7 ", -7}, {"+7", 7}, {"-2147483648", -2147483647 - 1}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.v) << c.text;
  for (const char* bad : {"4.2", "", "2147483648", "+-1", "1e3", "12a"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

// LeadingNumber reads the longest numeric prefix, as strtod does, and gives 0 when there is none.
// Unlike strtod, it also gives 0 for "inf" and for an out-of-range "1e999". A leading vertical tab
// counts as whitespace.
TEST(LeadingNumber, LikeStrtod) {
  struct Case {
    const char* text;
    double v;
  } cases[] = {{"12a", 12},  {"abc", 0},   {"  -3.5,", -3.5}, {"1e5x", 1e5}, {"inf", 0},
               {"", 0},      {"+.5", 0.5}, {"1e999", 0},      {"\v7", 7},    {"-", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.v) << c.text;
}

// Each value and decimal count is checked against printf's own rounding of the binary value. For
// example, -0.0001 at 0 decimals must keep printf's "-0".
TEST(FormatFixed, SameDigitsAsPrintf) {
  const double values[] = {0, -0.0001, 2.5, 0.125, 1234567.8915, -12.30995, 1e20, 0.0005, 328.0833333};
  for (double v : values) {
    for (int d : {0, 1, 3, 4, 6}) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%.*f", d, v);
      EXPECT_EQ(FormatFixed(v, d), buf) << v << " " << d;
    }
  }
  // NaN becomes zero written with the requested number of decimals.
  EXPECT_EQ(FormatFixed(std::nan(""), 3), "0.000");  // never "nan"
  // The display text says so: what printf shows.
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0001, 1234567.8915}) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    EXPECT_EQ(FormatShown(v, 3), std::isnan(v) ? "nan" : buf) << v;  // printf may sign a nan
  }
  // An infinity is treated like NaN by FormatFixed and becomes zero.
  EXPECT_EQ(FormatFixed(-HUGE_VAL, 1), "0.0");
  // The largest double has 309 integer digits. A request for 100 decimals yields 309 + 1 + 40 =
  // 350 characters, so decimals stop at 40.
  EXPECT_EQ(FormatFixed(1.7976931348623157e308, 100).size(), 309u + 41u);  // decimals capped
}

TEST(Gbk, ConversionsAndCutting) {
  // The size of 11 shows each of the four Chinese characters is stored as two bytes, next to three
  // ASCII bytes.
  const std::string gbk = "转成DXF格式";  // GBK bytes in the program
  EXPECT_EQ(gbk.size(), 11u);
  EXPECT_EQ(GbkToUtf8(gbk), U8(u8"转成DXF格式"));
  EXPECT_EQ(Utf8ToGbk(U8(u8"转成DXF格式")), gbk);
  // Each byte that does not convert becomes one '?'.
  EXPECT_EQ(GbkToUtf8("a\xFF" "b"), "a?b");  // a byte that does not convert
  EXPECT_EQ(Utf8ToGbk(U8(u8"a😀b")), "a?b");
  // A UTF-8 sequence cut short becomes a single '?', and the bytes after it are kept as they are.
  EXPECT_EQ(Utf8ToGbk("a\xE6" "bc"), "a?bc");  // a cut sequence takes nothing after it
  struct Cut {
    std::string text;
    size_t max, len;
  } cuts[] = {{"abc", 5, 3}, {"abc", 2, 2}, {gbk, 1, 0}, {gbk, 2, 2}, {gbk, 3, 2}, {gbk, 5, 5},
              {gbk, 6, 6},   {gbk, 8, 7},   {"\x81\x30\x81\x30z", 3, 0}, {"\x81\x30\x81\x30z", 4, 4}};
  // GbkCutLength gives the longest prefix of at most max bytes that ends on a character boundary.
  // With max 3 it returns 2, one two-byte character. With max 8 it returns 7, since the next
  // character would need 9. The four-byte sequence is taken whole or not at all: 3 gives 0 and 4
  // gives 4.
  for (const auto& c : cuts) EXPECT_EQ(GbkCutLength(c.text, c.max), c.len) << c.text << " " << c.max;
  // A five-byte field holds four bytes of text plus the terminator. CopyToField returns true when
  // it had to cut.
  char field[5];
  EXPECT_TRUE(CopyToField(field, sizeof field, "abcdefg"));
  EXPECT_EQ(FieldText(field, sizeof field), "abcd");
  // A shorter text fits uncut, so the result is false. FieldText then shows that none of the
  // earlier, longer text survives.
  EXPECT_FALSE(CopyToField(field, sizeof field, "ab"));
  EXPECT_EQ(FieldText(field, sizeof field), "ab");
  // A field is cut on a character boundary, never inside one.
  struct FieldCut {
    std::string text, kept;
    bool cut;
  } fieldCuts[] = {{"abcd", "abcd", false}, {"a转成", "a转", true}, {"转成D", "转成", true},
                   {"abc转", "abc", true},  {"\x81\x30\x81\x30z", "\x81\x30\x81\x30", true}};
  for (const auto& c : fieldCuts) {
    // Filling with 'x' first shows that the terminator is always written and that no stale byte is
    // read back.
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(CopyToField(field, sizeof field, c.text), c.cut) << c.text;
    EXPECT_EQ(FieldText(field, sizeof field), c.kept) << c.text;
    EXPECT_EQ(field[sizeof field - 1], '\0');
  }
  // With no terminator, FieldText reads all of the field's bytes.
  const char full[3] = {'x', 'y', 'z'};
  EXPECT_EQ(FieldText(full, 3), "xyz");  // no terminator: the whole field
}

// Cells may lie beyond ColCount and RowCount without changing either count. StoredRows is one past
// the highest stored row, here 1500 + 1. A negative column is ignored, and an empty text beyond
// the stored rows stores nothing. Only the two stored cells notify the observer.
TEST(Components, GridStoresCellsOutsideItsCounts) {
  TStringGrid g("g");
  g.SetColCount(7);
  g.SetRowCount(10);
  int notified = 0;
  g.CellObserver = [&](int, int) { ++notified; };
  g.SetCell(7, 1, "col7");
  g.SetCell(2, 1500, "far");
  g.SetCell(-1, 0, "ignored");
  g.SetCell(3, 2000, "");  // nothing stored, nothing grows
  EXPECT_EQ(g.Cell(7, 1), "col7");
  EXPECT_EQ(g.Cell(2, 1500), "far");
  EXPECT_EQ(g.Cell(0, 99999), "");
  EXPECT_EQ(g.Cell(-1, 0), "");
  EXPECT_EQ(g.StoredRows(), 1501);
  EXPECT_EQ(g.ColCount(), 7);
  EXPECT_EQ(notified, 2);
  // Changes between BeginUpdate and EndUpdate are reported once, at EndUpdate.
  g.BeginUpdate();
  g.SetCell(0, 1, "a");
  g.SetCell(1, 1, "b");
  g.EndUpdate();
  EXPECT_EQ(notified, 3);  // once for the whole update
  // ClearRow also empties cells beyond ColCount, such as column 7.
  g.ClearRow(1);
  EXPECT_EQ(g.Cell(7, 1), "");
}

// A row stays marked as the program wrote it until one of its cells
// changes, other than by a re-expression of the same values.
TEST(Components, GridKnowsTheRowsAsTheProgramWroteThem) {
  // Each of the six rows gets a cell, is marked as written, and is then changed in its own way by
  // one case.
  TStringGrid g("g");
  for (int r = 1; r <= 6; ++r) {
    g.SetCell(0, r, "P" + std::to_string(r));
    g.SetCell(2, r, "1.000");
    g.MarkRowWritten(r);
  }
  struct Case {
    const char* what;
    std::function<void()> change;
    int row;
    bool asWritten;
  } cases[] = {
      {"re-expressed", [&] { g.ReexpressCell(2, 1, "3.281"); }, 1, true},
      {"the same text written", [&] { g.UserEdit(2, 2, "1.000"); }, 2, true},
      {"edited", [&] { g.UserEdit(2, 3, "1.001"); }, 3, false},
      {"edited and put back", [&] { g.UserEdit(2, 4, "2"), g.UserEdit(2, 4, "1.000"); }, 4, false},
      {"cleared", [&] { g.ClearRow(5); }, 5, false},
      {"written by an import", [&] { g.SetCell(0, 6, "Q6"); }, 6, false},
  };
  // The cases run in order on one grid. Each touches only its own row, so they do not affect one
  // another.
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(g.RowAsWritten(c.row), c.asWritten) << c.what;
  }
  // A changed row stays unmarked through re-expressions, until written again.
  g.ReexpressCell(2, 3, "3.284");
  EXPECT_FALSE(g.RowAsWritten(3));
  g.MarkRowWritten(3);
  EXPECT_TRUE(g.RowAsWritten(3));
  // Row 0, negative rows and rows never written are never marked.
  for (int row : {0, -1, 7, 100000}) EXPECT_FALSE(g.RowAsWritten(row)) << row;
}

TEST(Components, EventsRaisedByTheProgram) {
  TEdit e("e");
  int edits = 0;
  e.OnChange = [&] { ++edits; };
  // Setting "a" twice raises OnChange once. The second call changes nothing.
  e.SetText("a");
  e.SetText("a");
  e.SetText("b");
  EXPECT_EQ(edits, 2);  // a different text raises the event, the same does not

  TComboBox cb("cb");
  cb.Items = {"x", "y"};
  int changes = 0;
  cb.OnChange = [&] { ++changes; };
  // A selection made by the program is silent, but it still sets Text.
  cb.SetItemIndex(1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(cb.Text(), "y");
  // Every user selection raises OnChange, even of the index already chosen. That is why 1 then 0
  // gives 2.
  cb.UserSelect(1);
  cb.UserSelect(0);
  EXPECT_EQ(changes, 2);
  // An index past the items leaves Text empty.
  cb.SetItemIndex(5);
  EXPECT_EQ(cb.Text(), "");

  TPageControl pc("pc");
  TTabSheet t1("t1"), t2("t2");
  int pages = 0;
  pc.OnChange = [&] { ++pages; };
  // SetActivePage is silent; only UserSelect raises OnChange.
  pc.SetActivePage(&t1);
  pc.UserSelect(&t2);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(pc.ActivePage(), &t2);

  TButton b("b");
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  // A Click on a disabled button does nothing.
  b.SetEnabled(false);
  b.Click();
  b.SetEnabled(true);
  b.Click();
  EXPECT_EQ(clicks, 1);
}

TEST(Form, RunEventShowsExceptionsAndGuardsLongCommands) {
  ScriptedHost host;
  Form form(host);
  // RunEvent catches the handler's exception and passes its message to the host. An exception that
  // is not a std::exception is reported with empty text.
  form.RunEvent([] { throw EConvertError("bad"); });
  form.RunEvent([] { throw 5; });
  EXPECT_EQ(host.exceptions, (std::vector<std::string>{"bad", ""}));
  // ProgramExit is the one exception that escapes RunEvent. The running-command flag is still
  // cleared afterwards.
  EXPECT_THROW(form.RunEvent([&] { host.Exit(1); }), ProgramExit);
  EXPECT_FALSE(form.CommandRunning());

  // A nested event raised by the handler runs at once and its exception
  // reaches the handler.
  bool caught = false;
  // A RunEvent called directly inside another passes its exception out to the enclosing handler
  // instead of reporting it.
  form.RunEvent([&] {
    try {
      form.RunEvent([] { throw EConvertError("inner"); });
    } catch (const EConvertError&) {
      caught = true;
    }
  });
  EXPECT_TRUE(caught);

  // While a long command processes messages, user commands are ignored.
  struct Pumping : ScriptedHost {
    std::function<void()> pending;
    void ProcessMessages() override {
      ++processMessagesCalls;
      if (pending) pending();
    }
  } pump;
  Form f2(pump);
  int others = 0;
  pump.pending = [&] { f2.RunEvent([&] { ++others; }); };
  // The event that arrives while the command pumps messages is dropped, so others stays 0. The
  // host's ProcessMessages is still called exactly once.
  f2.RunEvent([&] { f2.ProcessMessages(); });
  EXPECT_EQ(others, 0);
  EXPECT_EQ(pump.processMessagesCalls, 1);
  // Once the long command ends, events run again.
  f2.RunEvent([&] { ++others; });
  EXPECT_EQ(others, 1);
}

TEST(ScriptedHost, AnswersFromQueues) {
  ScriptedHost host;
  TFileDialog d(Kind::OpenDialog, "d");
  d.Filter = "Text|*.txt";
  // Answers are taken from the queue in order. An empty answer is a cancel, and an empty queue
  // also returns false.
  host.openAnswers = {"a.txt", ""};
  EXPECT_TRUE(host.ExecuteOpen(d));
  EXPECT_EQ(d.FileName, "a.txt");
  EXPECT_FALSE(host.ExecuteOpen(d));  // an empty answer cancels
  EXPECT_FALSE(host.ExecuteOpen(d));  // none left
  // The filter is recorded on every call, including the two that return false.
  EXPECT_EQ(host.dialogFilters.size(), 3u);
  std::string dir = "x";
  host.directoryAnswers = {"/tmp"};
  EXPECT_TRUE(host.ChooseDirectory(dir));
  EXPECT_EQ(dir, "/tmp");
  EXPECT_FALSE(host.ChooseDirectory(dir));
  try {
    // Exit throws ProgramExit carrying the exit code.
    host.Exit(3);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 3);
  }
}

TEST(RecordingDC, RecordsCallsAndState) {
  RecordingDC dc;
  TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Polyline needs at least two points. PolyBezier needs 1 + 3k points, so 3 is refused and 4 is
  // drawn.
  dc.Polyline(pts, 1);  // too short: nothing
  dc.Polyline(pts, 3);
  dc.PolyBezier(pts, 3);  // not 1 + 3k points: nothing
  dc.PolyBezier(pts, 4);
  dc.SetPenMode(PenMode::Not);
  dc.MoveTo(1, 1);
  // The log for LineTo gives the MoveTo start and the pen mode. In the expected log, the mode
  // appears only on the line drawn with the Not mode.
  dc.LineTo(3, 4);
  dc.SetPenMode(PenMode::Copy);
  dc.SetPenColor(clRed);
  dc.Rectangle(0, 0, 746, 445);
  HGDIOBJ brush = dc.CreateSolidBrush(clBlue);
  // SelectObject returns the previously selected object of the same kind, or 0 if there was none.
  // Brushes and fonts are tracked separately.
  EXPECT_EQ(dc.SelectObject(brush), 0);
  EXPECT_EQ(dc.BrushColor(), clBlue);
  LogFont lf;
  lf.height = 12;
  HGDIOBJ font = dc.CreateFontIndirect(lf);
  EXPECT_EQ(dc.SelectObject(font), 0);
  EXPECT_EQ(dc.SelectObject(dc.CreateSolidBrush(clWhite)), brush);
  EXPECT_EQ(dc.Font()->height, 12);
  // An unknown handle returns 0 and is not logged, which is why the log ends at Select 3.
  EXPECT_EQ(dc.SelectObject(99), 0);
  // SetBkMode returns the previous mode. The starting mode is OPAQUE.
  EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
  dc.DrawText("ab", {1, 2, 3, 4}, DT_NOCLIP);
  EXPECT_EQ(dc.calls, (std::vector<std::string>{
                          "Polyline 0,0 10,0 10,10",
                          "PolyBezier 0,0 10,0 10,10 0,10",
                          "LineTo 3,4 from 1,1 mode=not",
                          "Rectangle 0,0,746,445 pen=0000FF",
                          "Select 1",
                          "Select 2",
                          "Select 3",
                          "Text 1,2,3,4 256 'ab'",
                      }));
}

// A selected object outlives its deletion until it is replaced; identical
// objects share one handle, counted per creation.
TEST(DeviceContextObjects, FollowTheDeleteRules) {
  // Identical brushes share one handle. Each creation adds one hold, and each DeleteObject gives
  // one back.
  RecordingDC dc;
  const HGDIOBJ red = dc.CreateSolidBrush(clRed);
  EXPECT_EQ(dc.CreateSolidBrush(clRed), red);  // shared, held twice
  EXPECT_EQ(dc.ObjectCount(), 1u);
  EXPECT_TRUE(dc.DeleteObject(red));
  EXPECT_EQ(dc.SelectObject(red), 0);  // still held once
  // The last hold is given back, but the brush is selected, so it stays until something replaces
  // it.
  EXPECT_TRUE(dc.DeleteObject(red));   // selected: kept until replaced
  EXPECT_FALSE(dc.DeleteObject(red));  // no creation left to give back
  EXPECT_EQ(dc.BrushColor(), clRed);
  EXPECT_EQ(dc.ObjectCount(), 1u);
  LogFont lf;
  lf.height = 12;
  const HGDIOBJ font = dc.CreateFontIndirect(lf);
  EXPECT_EQ(dc.SelectObject(font), 0);  // a font does not replace a brush
  EXPECT_EQ(dc.ObjectCount(), 2u);
  const HGDIOBJ blue = dc.CreateSolidBrush(clBlue);
  // Selecting blue replaces red, and red is freed at that moment. ObjectCount stays 2 because blue
  // was added at the same time.
  EXPECT_EQ(dc.SelectObject(blue), red);  // the red brush is freed now
  EXPECT_EQ(dc.ObjectCount(), 2u);
  EXPECT_EQ(dc.SelectObject(red), 0);  // not an object any more
  EXPECT_EQ(dc.BrushColor(), clBlue);
  EXPECT_TRUE(dc.DeleteObject(font));
  EXPECT_EQ(dc.Font()->height, 12);
  // An identical font that is still selected is reused, even after its delete, rather than made
  // again.
  EXPECT_EQ(dc.CreateFontIndirect(lf), font);  // the selected font comes back
  EXPECT_EQ(dc.SelectObject(dc.CreateSolidBrush(clWhite)), blue);
  EXPECT_TRUE(dc.DeleteObject(blue));
  // Handle 0 and handles never created are refused.
  EXPECT_FALSE(dc.DeleteObject(0));
  EXPECT_FALSE(dc.DeleteObject(99));
  EXPECT_EQ(dc.ObjectCount(), 2u);  // the font and the white brush
}

// A symbol redraw's pattern many times over: a brush put back after use, a
// font left selected; the objects stay as many as are alive at once.
TEST(DeviceContextObjects, StayFlatOverManyRounds) {
  RecordingDC dc;
  dc.SelectObject(dc.CreateSolidBrush(clWhite));
  LogFont lf;
  lf.faceName = "SimSun";
  // Each round selects a new brush and a new font, puts the old brush back and deletes both.
  // ObjectCount may reach 3: the white brush, a round's brush, and the last font, which stays
  // until the next font replaces it.
  for (int round = 0; round < 200000; ++round) {
    const HGDIOBJ brush = dc.CreateSolidBrush(TColor(round));
    const HGDIOBJ oldBrush = dc.SelectObject(brush);
    lf.height = round % 4000;
    const HGDIOBJ font = dc.CreateFontIndirect(lf);
    dc.SelectObject(font);
    dc.SelectObject(oldBrush);
    EXPECT_TRUE(dc.DeleteObject(brush));
    EXPECT_TRUE(dc.DeleteObject(font));  // still selected: freed with the next font
    ASSERT_LE(dc.ObjectCount(), 3u) << round;
  }
  EXPECT_EQ(dc.BrushColor(), clWhite);
  EXPECT_EQ(dc.Font()->height, 199999 % 4000);
  // At the end only the white brush and the final font remain.
  EXPECT_EQ(dc.ObjectCount(), 2u);
}

TEST(Form1, BuildsEveryComponent) {
  ScriptedHost host;
  // Constructing TForm1 builds every component with its starting sizes, pages and defaults.
  TForm1 form(host);
  ASSERT_NE(form.StringGrid1, nullptr);
  EXPECT_EQ(form.StringGrid1->RowCount(), 1000);
  EXPECT_EQ(form.StringGrid4->ColCount(), 7);
  EXPECT_EQ(form.StringGrid8->RowCount(), 31);
  EXPECT_EQ(form.StringGrid9->FixedCols, 1);
  EXPECT_FALSE(form.StringGrid9->Editable);
  EXPECT_EQ(form.PageControl1->ActivePage(), form.TabSheet7);
  EXPECT_EQ(form.PageControl1->Pages.size(), 11u);
  EXPECT_EQ(form.Edit1->Text(), "1000");
  // The caption is stored as GBK bytes, so it is compared both with the GBK source literal and
  // after conversion to UTF-8.
  EXPECT_EQ(form.Get<TMenuItem>("CASS5")->Caption(), "CASS格式");
  EXPECT_EQ(GbkToUtf8(form.Get<TMenuItem>("CASS5")->Caption()), U8(u8"CASS格式"));
  EXPECT_FALSE(form.TabSheet2->TabVisible);
  EXPECT_FALSE(form.TabSheet4->TabVisible);
  EXPECT_EQ(form.StringGrid3->PopupMenu(), form.PopupMenu1);
  EXPECT_EQ(form.Image1->PopupMenu(), form.PopupMenu2);
  EXPECT_EQ(form.ComboBoxCoordinate->Items, (std::vector<std::string>{"N - E - Z", "E - N - Z"}));
  EXPECT_EQ(form.ComboBoxAngle->ItemIndex(), 0);
  EXPECT_TRUE(form.RadioButton5->Checked());
  EXPECT_FALSE(form.RadioButton5->Visible());
  EXPECT_FALSE(form.Edit8->Enabled());
  EXPECT_TRUE(form.Edit8->ReadOnly);
  EXPECT_EQ(form.StatusBar1->Panels.size(), 4u);
}

}  // namespace
}  // namespace qv
