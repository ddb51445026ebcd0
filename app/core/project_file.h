// The project file (*.qvr): the ten-byte magic naming one of six versions,
// the header of int32 words, and the tables in the version's order.  A file
// is parsed whole into fresh data and only a complete, undamaged file
// replaces the open project; a save is built whole in memory from the
// working copy (grids, lists, road, map, cross sections) before any file is
// touched.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/lists.h"
#include "core/map_model.h"
#include "core/project_io.h"
#include "core/road.h"
#include "core/units.h"
#include "core/view.h"

namespace qv {

class TForm1;

constexpr char kProjectFilter[] = "QAVIR6 files (*.qvr)|*.qvr|All files (*.*)|*.*";
constexpr int kProjectVersion = 300;           // the version a save writes
constexpr size_t kMagicSize = 10;
constexpr int kHeaderWords300 = 18;

// The header words of a version (7, 15 or 18), or 0 for an unknown magic.
int HeaderWords(int version);
// The version named by a ten-byte magic, or 0.
int VersionOfMagic(std::string_view magic);

// Everything one project file holds.
struct ProjectData {
  int version = kProjectVersion;
  // The display settings the grids are shown in: those in force, with the
  // known codes of a version 201 or 300 header taken over.
  Units units;
  bool unitsFromFile = false;
  Lists lists;
  TROAD road;
  std::deque<TDMCLASS> sections;
  MapModel map;  // map.Extents: widened by every loaded coordinate
  ViewState storedView;
  // Station names the reader cut to fit (read without a terminator).
  std::vector<StationNameCut> stationCuts;
};

// The result of a parse: the fault (None on success) and its description.
struct ParseResult {
  ProjectFault fault = ProjectFault::None;
  std::string detail;
  bool ok() const { return fault == ProjectFault::None; }
};

// Parses a whole project file into `out` (which must be fresh).  `current`
// are the display settings in force.
ParseResult ParseProject(std::string_view bytes, const Units& current, ProjectData& out);

// What a save writes, by reference.
struct ProjectContent {
  const ChainHead<StationRecord>* stations;
  const ChainHead<PointRecord>* knownPoints;
  const ChainHead<PointRecord>* stakeoutPoints;
  const ChainHead<PointRecord>* stakeoutAngles;
  const ChainHead<ResectionRecord>* resections;
  const ChainHead<RawRecord>* rawRecords;
  const TROAD* road;
  const MapModel* map;
  const ViewState* view;
  const std::deque<TDMCLASS>* sections;
  Units units;
};
ProjectContent ContentOf(const ProjectData& d);

// The bytes of a version-300 file: magic, 18 header words (record counts,
// the offsets of the road block and the map section, the cross-section
// count, the display settings), the tables, then the cross sections.
std::string WriteProject(const ProjectContent& c);

// The message shown when a file is refused.
std::string OpenFailureMessage(const std::string& path, const ParseResult& r);

// The open command without its dialog: reads and parses the file; on
// success the project replaces the open one (lists, grids, road, cross
// sections, map, extents), the view is fitted and the map redrawn; on
// failure a message box says why and nothing changes.  Returns success.
bool OpenProject(TForm1& form, const std::string& path);
// Puts parsed data in place of the open project (the second half of
// OpenProject, without the redraw).
void CommitProject(TForm1& form, ProjectData& data);
// The bytes a save of the open project would write.  Reads every grid cell
// first: a cell that is not a number raises EConvertError, a table that does
// not fit or a list row that is not a whole record raises Exception, and
// nothing changes.  On success the road and the code table take the grids'
// values.  The places of names and codes cut to fit their fields go to
// `cuts`.
std::string BuildProjectFile(TForm1& form, std::vector<std::string>* cuts = nullptr);
// The message that tells which texts a save cut to fit their fields.
std::string TextCutMessage(const std::vector<std::string>& cuts);
// The save command without its dialog: builds the file, keeps an existing
// file as its backup and replaces it whole.  A failed write is reported in a
// message box, and so are, after a successful one, the texts it had to cut.
// Returns success; conversion errors and refused rows propagate as
// exceptions.
bool SaveProject(TForm1& form, const std::string& path);

}  // namespace qv
