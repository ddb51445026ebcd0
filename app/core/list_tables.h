// The six list tables of a project file (stations, known points, stake-out
// points, stake-out distances and angles, resection observations, raw
// records): their file records in every version, the grids that show them in
// the display units and the reading of those grids back into records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/map_model.h"
#include "core/units.h"

namespace qv {

class BinaryWriter;
class ProjectReader;
class TStringGrid;

// Record sizes in the file: before version 300 and in version 300 (which
// closes every record but a station's with the station number).
constexpr size_t kStationRecordSize = 90;
size_t PointRecordFileSize(int version);      // known, stake-out points and angles: 54 / 58
size_t ResectionRecordFileSize(int version);  // 76 / 80
size_t RawRecordFileSize(int version);        // 102 / 106

// Readers: append `count` records of the file version to the list and widen
// the extents with the coordinates they carry.  False, with the fault in
// `in`, when the count is negative or not covered by the bytes left.
bool ReadStationTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext,
                      std::vector<StationNameCut>* cuts = nullptr);
bool ReadKnownPointTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext);
bool ReadStakeoutPointTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext);
bool ReadStakeoutAngleTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext);
bool ReadResectionTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext);
bool ReadRawRecordTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext);

// Appends a station, widens the extents with the station and backsight
// points and counts it.  A name that fills its whole 15-byte field (read
// without a terminator) is cut to the 14 bytes a name holds, on a character
// boundary, and noted in `cuts`.
void AddStationRecord(Lists& lists, MapExtents& ext, const StationRecord& r,
                      std::vector<StationNameCut>* cuts = nullptr);

// Writers of the version-300 records; each returns the number written.
int32_t WriteStationTable(BinaryWriter& out, const ChainHead<StationRecord>& list);
int32_t WritePointTable(BinaryWriter& out, const ChainHead<PointRecord>& list);
int32_t WriteResectionTable(BinaryWriter& out, const ChainHead<ResectionRecord>& list);
int32_t WriteRawRecordTable(BinaryWriter& out, const ChainHead<RawRecord>& list);

// Grid fills: the grid's data rows are emptied, the grid grows to hold every
// record, and record k goes to row k + 1 in the display units.
void FillStationGrid(TStringGrid& g, const ChainHead<StationRecord>& list, const Units& u);
void FillPointGrid(TStringGrid& g, const ChainHead<PointRecord>& list, const Units& u);
void FillStakeoutAngleGrid(TStringGrid& g, const ChainHead<PointRecord>& list, const Units& u);
void FillResectionGrid(TStringGrid& g, const ChainHead<ResectionRecord>& list, const Units& u);
void FillRawRecordGrid(TStringGrid& g, const ChainHead<RawRecord>& list, const Units& u);

// The cells of a grid row as the list grids show a record, in the units and
// coordinate order given: a station row of StringGrid9 (10 cells, column 0
// the row number), a known-point row of StringGrid1 (5 cells) and a
// raw-record row of StringGrid7 (10 cells).
std::vector<std::string> StationRowCells(int row, const StationRecord& r, const Units& u);
std::vector<std::string> KnownPointRowCells(const PointRecord& r, const Units& u);
std::vector<std::string> RawRecordRowCells(const RawRecord& r, const Units& u);

// Grid readers: rows 1 .. the last filled row, converted to storage units.
// Every row up to there must be a record: an empty row, or a row with an
// empty required cell, raises Exception naming it, and a cell that is not a
// number raises EConvertError.  A name or code longer than its field is cut
// on a character boundary and its place added to `cuts`.  A row keeps the
// station number of the record loaded into it (same position, same name);
// other rows carry -1.
ChainHead<PointRecord> ReadPointGrid(const TStringGrid& g, const Units& u,
                                     const ChainHead<PointRecord>& loaded,
                                     std::vector<std::string>* cuts = nullptr);
ChainHead<PointRecord> ReadStakeoutAngleGrid(const TStringGrid& g, const Units& u,
                                             const ChainHead<PointRecord>& loaded,
                                             std::vector<std::string>* cuts = nullptr);
ChainHead<ResectionRecord> ReadResectionGrid(const TStringGrid& g, const Units& u,
                                             const ChainHead<ResectionRecord>& loaded,
                                             std::vector<std::string>* cuts = nullptr);

// The raw records are saved from their list: a name or code that fills its
// whole field (read without terminator) is cut by the save, and its cell in
// StringGrid7 (record k in row k + 1) is noted in `cuts`.
void NoteRawRecordCuts(const ChainHead<RawRecord>& list, const TStringGrid& g7,
                       std::vector<std::string>& cuts);

// Writes a record's cells into a row of its grid (cell c into column c)
// and marks the row as the program wrote it.
void WriteRecordRow(TStringGrid& g, int row, const std::vector<std::string>& cells);

// Empties rows 1 .. RowCount of a grid and grows it to show `records` data
// rows (with one empty row after them).
void PrepareGrid(TStringGrid& g, size_t records);

}  // namespace qv
