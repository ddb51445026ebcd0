/*
 * Opens and saves project files. Opening finds the version by the file's leading magic and reads
 * its header words and tables into a separate ProjectData. Only after the whole parse succeeds is
 * that data moved into the form's state and the grids refilled, so a failed open keeps the current
 * project. Saving reads the editable grids first, then writes a version-300 file whose header is
 * patched in at the end.
 */
#include "core/project_file.h"

#include <algorithm>
#include <cstring>

#include "core/form1.h"
#include "core/grid_cells.h"
#include "core/list_tables.h"
#include "core/map_section.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

struct VersionInfo {
  const char* magic;
  int version;
  // Number of int32 words after the magic in that version's header.
  int headerWords;
};

// Entry 5, version 300, is the one WriteProject writes.
const VersionInfo kVersions[] = {
    {"QAVIR6v100", 100, 7},  {"QAVIR6v120", 120, 15}, {"QAVIR6v130", 130, 15},
    {"QAVIR6v200", 200, 15}, {"QAVIR6v201", 201, 18}, {"QAVIR6v300", 300, 18},
};

constexpr char kErrorCaption[] = "错误信息";

// Every cross-section record has the same size, so the whole count is checked against the bytes
// left before any is loaded.
bool ReadCrossSections(ProjectReader& in, int32_t count, std::deque<TDMCLASS>& out) {
  if (!in.ok()) return false;
  if (count < 0)
    return in.Fail(ProjectFault::Damaged, "断面数 " + IntToStr(count) + " 无效");
  if (!in.NeedRecords(count, kCrossSectionSize, "断面数据")) return false;
  for (int32_t k = 0; k < count; ++k)
    if (!out.emplace_back().Load(in, k)) return false;
  return true;
}

// The tables after the header, in the version's order; `w` are the header
// words.  Version 300 starts with the stations and so has every later word
// one further on.
void ReadTables(ProjectReader& in, const int32_t* w, ProjectData& d) {
  const int v = d.version;
  Lists& l = d.lists;
  MapExtents& ext = d.map.Extents;
  const int b = v == 300 ? 1 : 0;
  // Only version 300 has stations; names the reader had to cut are collected for the warning shown
  // after opening.
  if (v == 300) ReadStationTable(in, v, w[0], l, ext, &d.stationCuts);
  ReadKnownPointTable(in, v, w[b + 0], l, ext);
  ReadStakeoutPointTable(in, v, w[b + 1], l, ext);
  ReadStakeoutAngleTable(in, v, w[b + 2], l, ext);
  ReadResectionTable(in, v, w[b + 3], l, ext);
  ReadRawRecordTable(in, v, w[b + 4], l, ext);
  // The road loads only while the read is sound; its points widen the extents in metres, using
  // d.units set before this call.
  if (in.ok() && d.road.Load(in)) d.road.WidenExtents(ext, MetresPerDisplayUnit(d.units.LengthUnit));
  if (in.ok()) ReadMapSection(in, v, d.map, d.storedView);
  // The cross-section count is header word 7, or 8 in version 300; versions before 120 have no
  // cross sections.
  if (v >= 120) ReadCrossSections(in, w[b + 7], d.sections);
}

}  // namespace

int HeaderWords(int version) {
  for (const auto& v : kVersions)
    if (v.version == version) return v.headerWords;
  return 0;
}

int VersionOfMagic(std::string_view magic) {
  for (const auto& v : kVersions)
    if (magic == std::string_view(v.magic, kMagicSize)) return v.version;
  return 0;
}

ParseResult ParseProject(std::string_view bytes, const Units& current, ProjectData& d) {
  ParseResult r;
  // A file shorter than the magic counts as unknown, not truncated.
  d.version = bytes.size() >= kMagicSize ? VersionOfMagic(bytes.substr(0, kMagicSize)) : 0;
  if (d.version == 0) {
    r.fault = ProjectFault::UnknownMagic;
    return r;
  }
  ProjectReader in(bytes);
  in.Skip(kMagicSize);
  const int words = HeaderWords(d.version);
  int32_t w[kHeaderWords300] = {};
  if (in.Need(4 * static_cast<size_t>(words), "文件头")) {
    for (int i = 0; i < words; ++i) w[i] = in.Int32();
    // Units start from the current settings; only a kHeaderWords300-word header carries its own,
    // in words 15 to 17, which ApplyHeaderUnits applies.
    d.units = current;
    if (words == kHeaderWords300) {
      ApplyHeaderUnits(d.units, w[15], w[16], w[17]);
      d.unitsFromFile = true;
    }
    ReadTables(in, w, d);
  }
  // A fault recorded anywhere during the read, even in the header check, is returned with its
  // detail.
  if (!in.ok()) {
    r.fault = in.fault();
    r.detail = in.detail();
  }
  return r;
}

ProjectContent ContentOf(const ProjectData& d) {
  return {&d.lists.StationList,    &d.lists.KnownPointList, &d.lists.StakeoutPointList,
          &d.lists.StakeoutAngleList, &d.lists.ResectionList, &d.lists.RawRecordList,
          &d.road,                 &d.map,                  &d.storedView,
          &d.sections,             d.units};
}

std::string WriteProject(const ProjectContent& c) {
  BinaryWriter out;
  out.Data().reserve(1 << 20);
  out.Bytes(kVersions[5].magic, kMagicSize);
  int32_t w[kHeaderWords300] = {};
  // The header is reserved as zeros and patched once the offsets and counts below are known.
  out.Zeros(sizeof w);
  w[0] = WriteStationTable(out, *c.stations);
  w[1] = WritePointTable(out, *c.knownPoints);
  w[2] = WritePointTable(out, *c.stakeoutPoints);
  w[3] = WritePointTable(out, *c.stakeoutAngles);
  w[4] = WriteResectionTable(out, *c.resections);
  w[5] = WriteRawRecordTable(out, *c.rawRecords);
  // Words 6 and 7 hold the start offsets of the road and the map section; word 8 is the
  // cross-section count.
  w[6] = static_cast<int32_t>(out.Size());
  c.road->Save(out);
  w[7] = WriteMapSection(out, *c.map, *c.view);
  w[8] = static_cast<int32_t>(c.sections->size());
  for (const TDMCLASS& s : *c.sections) s.Save(out);
  w[15] = c.units.AngleUnit;
  w[16] = c.units.LengthUnit;
  w[17] = c.units.CoordinateOrder;
  for (int i = 0; i < kHeaderWords300; ++i) out.PatchInt32(kMagicSize + 4 * i, w[i]);
  return std::move(out.Data());
}

std::string OpenFailureMessage(const std::string& path, const ParseResult& r) {
  switch (r.fault) {
    case ProjectFault::None: break;
    case ProjectFault::Unreadable: return "无法读取文件: " + path;
    case ProjectFault::UnknownMagic: return "不是QAVIR6项目文件: " + path;
    case ProjectFault::Truncated: return "项目文件不完整, 未打开: " + path + "\n" + r.detail;
    case ProjectFault::Damaged: return "项目文件已损坏, 未打开: " + path + "\n" + r.detail;
  }
  return std::string();
}

void CommitProject(TForm1& form, ProjectData& d) {
  AppState& s = form.st();
  s.units = d.units;
  // The lists, sections and map are moved, leaving d without them; the road is copied.
  s.lists = std::move(d.lists);
  s.road = d.road;
  s.sections.CrossSectionList = std::move(d.sections);
  s.sections.current = -1;
  s.map = std::move(d.map);

  FillStationGrid(*form.StringGrid9, s.lists.StationList, s.units);
  FillPointGrid(*form.StringGrid1, s.lists.KnownPointList, s.units);
  FillPointGrid(*form.StringGrid2, s.lists.StakeoutPointList, s.units);
  FillStakeoutAngleGrid(*form.StringGrid3, s.lists.StakeoutAngleList, s.units);
  FillResectionGrid(*form.StringGrid4, s.lists.ResectionList, s.units);
  FillRawRecordGrid(*form.StringGrid7, s.lists.RawRecordList, s.units);
  FillRoadGrids(*form.StringGrid5, *form.StringGrid6, s.road, s.units);
  FillCodeGrid(*form.StringGrid8, s.map);
  form.ListBox1->ClearItems();
  for (const TDMCLASS& sec : s.sections.CrossSectionList)
    form.ListBox1->AddItem(FieldText(sec.name, sizeof sec.name));
  // The section shown on the cross-section page belonged to the old project.
  form.Chart1->Series1.Title.clear();
  form.Chart1->Series1.Clear();
  form.Chart1->Refresh();
  form.Memo2->Clear();
  form.FitViewToExtents();
}

bool OpenProject(TForm1& form, const std::string& path) {
  std::string bytes;
  ParseResult r;
  // Parsed into separate data so any failure leaves the current project untouched.
  auto data = std::make_unique<ProjectData>();
  if (ReadResult read = ReadWholeFile(path, bytes); !read) {
    form.host().MessageBox(ReadFailureMessage(path, read), kErrorCaption);
    return false;
  }
  r = ParseProject(bytes, form.st().units, *data);
  if (!r.ok()) {
    form.host().MessageBox(OpenFailureMessage(path, r), kErrorCaption);
    return false;
  }
  form.LabelFileName->SetCaption(path);
  CommitProject(form, *data);
  // The settings are saved only when the file brought its own units.
  if (data->unitsFromFile) {
    ShowUnits(form);
    SaveSettingsOrReport(form);
  }
  if (!data->stationCuts.empty()) {
    std::vector<std::string> notes;
    // Station k shows in grid row k + 1, and the limit noted is the name field's size less one.
    for (const StationNameCut& c : data->stationCuts)
      notes.push_back(CutNote(*form.StringGrid9, c.column, c.station + 1,
                              sizeof(StationRecord::name) - 1));
    form.host().MessageBox(
        NotesMessage("以下文字超过程序能存的长度, 已在字符边界截断:", notes, "处"), "警告信息");
  }
  form.RedrawMapView();
  return true;
}

std::string BuildProjectFile(TForm1& form, std::vector<std::string>* cuts) {
  AppState& s = form.st();
  const Units& u = s.units;
  // Every cell is read before anything changes.
  auto known = ReadPointGrid(*form.StringGrid1, u, s.lists.KnownPointList, cuts);
  // Like the known points, the stake-out, angle and resection grids are read into new lists that
  // go to the writer; the state's lists stay as they were.
  auto stakeout = ReadPointGrid(*form.StringGrid2, u, s.lists.StakeoutPointList, cuts);
  auto angles = ReadStakeoutAngleGrid(*form.StringGrid3, u, s.lists.StakeoutAngleList, cuts);
  auto resections = ReadResectionGrid(*form.StringGrid4, u, s.lists.ResectionList, cuts);
  // Raw records and stations are written from the state's lists, not from their grids.
  if (cuts) NoteRawRecordCuts(s.lists.RawRecordList, *form.StringGrid7, *cuts);
  TROAD road = ReadRoadGrids(*form.StringGrid5, *form.StringGrid6, s.road, u);
  std::vector<CodeEntry> codes = ReadCodeGrid(*form.StringGrid8, cuts);

  // Only the road and the code table are stored back into the state, after every grid was read
  // without throwing.
  s.road = road;
  std::copy(codes.begin(), codes.end(), s.map.CodeTable.begin());
  // Entries past the new CodeLast keep their old contents but are not written; e.g. three rows
  // give CodeLast 2.
  s.map.CodeLast = static_cast<int32_t>(codes.size()) - 1;
  return WriteProject({&s.lists.StationList, &known, &stakeout, &angles, &resections,
                       &s.lists.RawRecordList, &s.road, &s.map, &s.view,
                       &s.sections.CrossSectionList, u});
}

std::string TextCutMessage(const std::vector<std::string>& cuts) {
  return NotesMessage("以下文字超过项目文件能存的长度, 已在字符边界截断后保存:", cuts, "处");
}

bool SaveProject(TForm1& form, const std::string& path) {
  std::vector<std::string> cuts;
  // An exception from reading the grids leaves before the file is touched.
  std::string bytes = BuildProjectFile(form, &cuts);
  const WriteResult r = ReplaceFile(path, bytes, /*keepBackup=*/true);
  if (!r) {
    form.host().MessageBox(WriteFailureMessage(path, r), kErrorCaption);
    return false;
  }
  if (!cuts.empty()) form.host().MessageBox(TextCutMessage(cuts), "警告信息");
  return true;
}

void TForm1::Button1Click() {
  OpenDialog1->Filter = kProjectFilter;
  OpenDialog1->FilterIndex = 1;
  if (!host().ExecuteOpen(*OpenDialog1)) return;
  OpenProject(*this, OpenDialog1->FileName);
}

void TForm1::Button2Click() {
  SaveDialog1->Filter = kProjectFilter;
  SaveDialog1->FilterIndex = 1;
  if (!host().ExecuteSave(*SaveDialog1)) return;
  SaveProject(*this, SaveDialog1->FileName);
}

}  // namespace qv
