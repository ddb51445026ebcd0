#include "exchange/cross_sections.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "core/form1.h"
#include "exchange/directory_chooser.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

std::string Hex(unsigned v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

double DxfX(const TDMCLASS& s, int j, double scaleX) { return scaleX * (0.001 * s.offset[j]); }
double DxfY(const TDMCLASS& s, int j, double scaleY) { return scaleY * (0.001 * s.elevation[j]); }

std::string FoldCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Device names a file name may not take on Windows, whatever its extension.
bool ReservedName(std::string_view base) {
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string b = FoldCase(std::string(base));
  if (b == "con" || b == "prn" || b == "aux" || b == "nul") return true;
  return b.size() == 4 && (b.compare(0, 3, "com") == 0 || b.compare(0, 3, "lpt") == 0) &&
         b[3] >= '1' && b[3] <= '9';
}

// The name and file name of every section, in list order.
template <class List>
std::vector<std::string> ExportFileNames(const List& list, std::string_view ext) {
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto& s : list) names.push_back(SectionName(s));
  return SectionFileNames(names, ext);
}

// Every point of every section is checked before the dialog, so that no
// file is written from a half-valid command: the first point whose values
// (x, y) = at(section, point) are not both numbers is named.
template <class List, class At>
void CheckSectionPoints(const List& list, At at) {
  for (const auto& s : list)
    for (int j = 0; j <= SectionLast(s); ++j) {
      const auto [x, y] = at(s, j);
      if (!std::isfinite(x) || !std::isfinite(y))
        throw Exception("断面" + SectionName(s) + "的第" + IntToStr(j + 1) + "点坐标无效");
    }
}

// Writes the memo's lines, each ended by "\r\n"; an existing file is
// replaced only by a complete one.
void SaveLines(const TMemo& memo, const std::string& path) {
  if (WriteResult r = memo.SaveToFile(path); !r)
    throw Exception(WriteFailureMessage(TextFromNative(path), r));
}

}  // namespace

int SectionLast(const TDMCLASS& s) {
  if (s.last < 0) return -1;
  return std::min<int>(s.last, kCrossSectionPoints - 1);
}

std::string SectionName(const TDMCLASS& s) { return FieldText(s.name, sizeof s.name); }

std::string SectionNote(const TDMCLASS& s, int j) {
  return FieldText(s.notes[j], sizeof s.notes[j]);
}

std::string SectionTextLine(const TDMCLASS& s, int j) {
  std::string line = FormatShown(s.offset[j], 3);
  line += "   ";
  line += FormatShown(s.elevation[j], 3);
  line += "   ";
  line += SectionNote(s, j);
  return line;
}

std::vector<std::string> SectionDxfLines(const TDMCLASS& s, double scaleX, double scaleY,
                                         unsigned& handle) {
  int last = SectionLast(s);
  std::vector<std::string> l;
  l.reserve(30 + 12 * static_cast<size_t>(last + 1));
  l.insert(l.end(), {"  0", "SECTION", "  2", "ENTITIES"});
  l.insert(l.end(), {"  0", "POLYLINE", "  5", Hex(handle++)});
  l.insert(l.end(), {"  8", "0", " 62", "1", " 66", "1"});
  l.insert(l.end(), {" 10", "0.0", " 20", "0.0", " 30", "0.0"});
  for (int j = 0; j <= last; ++j) {
    l.insert(l.end(), {"  0", "VERTEX", "  5", Hex(handle++), "  8", "0"});
    l.insert(l.end(), {" 10", FloatToStr(DxfX(s, j, scaleX)), " 20", FloatToStr(DxfY(s, j, scaleY)),
                       " 30", "0.000"});
  }
  l.insert(l.end(), {"  0", "SEQEND", "  5", Hex(handle++), "  8", "0"});
  l.insert(l.end(), {"  0", "ENDSEC", "  0", "EOF"});
  return l;
}

std::string SafeSectionFileName(std::string_view name, int number) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A GBK character: its second byte may be any of 0x40 to 0xFE, "\" and
    // "|" included, and belongs to the character.
    if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
      unsigned char t = static_cast<unsigned char>(name[i + 1]);
      if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
        out.push_back(static_cast<char>(c));
        out.push_back(static_cast<char>(t));
        ++i;
        continue;
      }
    }
    bool bad = c < 0x20 || c >= 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    out.push_back(bad ? '_' : static_cast<char>(c));
  }
  if (out.empty()) out = "断面" + IntToStr(number);
  if (ReservedName(out)) out.insert(out.begin(), '_');
  return NativeFromText(out);
}

std::vector<std::string> SectionFileNames(const std::vector<std::string>& names,
                                          std::string_view extension) {
  std::vector<std::string> out;
  out.reserve(names.size());
  std::set<std::string> used;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string base = SafeSectionFileName(names[k], static_cast<int>(k) + 1);
    std::string file = base + std::string(extension);
    for (int n = 2; used.count(FoldCase(file)); ++n)
      file = base + "(" + IntToStr(n) + ")" + std::string(extension);
    used.insert(FoldCase(file));
    out.push_back(std::move(file));
  }
  return out;
}

namespace {

// Shows a section: its name as the chart's title, its points in the chart
// (the series orders them by offset; points without finite values are left
// out of the chart) and its lines in the memo in stored order.
void ShowSection(TForm1& f, const TDMCLASS& s) {
  int last = SectionLast(s);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(last + 1));
  TLineSeries& series = f.Chart1->Series1;
  series.Title = SectionName(s);
  series.Clear();
  for (int j = 0; j <= last; ++j) {
    if (std::isfinite(s.offset[j]) && std::isfinite(s.elevation[j]))
      series.AddXY(s.offset[j], s.elevation[j]);
    lines.push_back(SectionTextLine(s, j));
  }
  f.Memo2->SetLines(std::move(lines));
  f.Chart1->Refresh();
}

}  // namespace

void TForm1::ListBox1Click() {
  const auto& list = st().sections.CrossSectionList;
  int index = ListBox1->ItemIndex();
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  ShowSection(*this, list[index]);
}

void TForm1::N4Click() {
  const auto& list = st().sections.CrossSectionList;
  if (list.empty()) return;
  CheckSectionPoints(list, [](const TDMCLASS& s, int j) {
    return std::pair(s.offset[j], s.elevation[j]);
  });
  std::string dir;
  if (!host().ChooseDirectory(dir)) return;
  std::vector<std::string> files = ExportFileNames(list, ".txt");
  for (size_t k = 0; k < list.size(); ++k) {
    ShowSection(*this, list[k]);
    SaveLines(*Memo2, PathJoin(dir, files[k]));
  }
}

void TForm1::DXF2Click() {
  unsigned handle = kSectionFirstHandle;
  const auto& list = st().sections.CrossSectionList;
  if (list.empty()) return;
  // Every input is checked before the dialog, so that no file is written
  // from a half-valid command.
  double scaleX = StrToFloat(Edit2->Text());
  double scaleY = StrToFloat(Edit4->Text());
  CheckSectionPoints(list, [&](const TDMCLASS& s, int j) {
    return std::pair(DxfX(s, j, scaleX), DxfY(s, j, scaleY));
  });
  std::string dir;
  if (!host().ChooseDirectory(dir)) return;
  std::vector<std::string> files = ExportFileNames(list, ".dxf");
  for (size_t k = 0; k < list.size(); ++k) {
    const TDMCLASS& s = list[k];
    Chart1->Series1.Title = SectionName(s);
    Chart1->Series1.Clear();
    Chart1->Refresh();
    Memo2->SetLines(SectionDxfLines(s, scaleX, scaleY, handle));
    SaveLines(*Memo2, PathJoin(dir, files[k]));
  }
  Memo2->Clear();
}

}  // namespace qv
