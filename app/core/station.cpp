#include "core/station.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/form1.h"
#include "core/geometry.h"
#include "platform/components.h"
#include "platform/text.h"

namespace qv {

// ---- Moving records ----

StationMover::StationMover(const StationMove& m, MapExtents* extents)
    : m_(m), extents_(extents) {
  if (m_.dAz != 0) {
    const double t = DegreesToRadians(m_.dAz);
    cos_ = std::cos(t);
    sin_ = std::sin(t);
  }
}

void StationMover::Move(double& north, double& east, double& elevation) const {
  if (m_.dAz == 0) {
    north += m_.dN;
    east += m_.dE;
  } else {
    const double hN = north - m_.stationN;
    const double hE = east - m_.stationE;
    north = m_.stationN + m_.dN + hN * cos_ - hE * sin_;
    east = m_.stationE + m_.dE + hN * sin_ + hE * cos_;
  }
  elevation += m_.dZ + m_.dH;
  if (extents_) extents_->Widen(north, east);
}

// ---- Grid rows ----

namespace {

// Plan coordinates: the columns of north and east in a pair starting at col.
int NorthCol(int col, const Units& u) { return u.CoordinateOrder == 1 ? col + 1 : col; }
int EastCol(int col, const Units& u) { return u.CoordinateOrder == 1 ? col : col + 1; }

// Moves the records of the station and rewrites the rows that show them as
// the program last wrote them; `move` moves one record.
template <class R, class Cells, class MoveFn>
int Recompute(ChainHead<R>& list, TStringGrid& grid, int32_t station, const Units& u,
              Cells cellsOf, MoveFn move) {
  int left = 0;
  int row = 0;
  grid.BeginUpdate();
  for (R& r : list.items) {
    ++row;
    if (r.station != station) continue;
    move(r);
    if (grid.RowAsWritten(row))
      WriteRecordRow(grid, row, cellsOf(r, u));
    else
      ++left;
  }
  grid.EndUpdate();
  return left;
}

}  // namespace

int RecomputeKnownPointsForStation(ChainHead<PointRecord>& list, TStringGrid& grid, int32_t station,
                                   const StationMover& mover, const Units& u) {
  return Recompute(list, grid, station, u, KnownPointRowCells,
                   [&](PointRecord& r) { mover.Move(r.v1, r.v2, r.v3); });
}

int RecomputeRawRecordsForStation(ChainHead<RawRecord>& list, TStringGrid& grid, int32_t station,
                                  const StationMover& mover, const Units& u) {
  return Recompute(list, grid, station, u, RawRecordRowCells, [&](RawRecord& r) {
    mover.Move(r.north, r.east, r.elevation);
    r.heightValue += mover.move().dH;
  });
}

int RecomputeMapPointsForStation(MapModel& map, int32_t station, const StationMover& mover) {
  const int32_t last =
      std::min<int32_t>(map.PointLast, static_cast<int32_t>(map.PointArray.size()) - 1);
  int moved = 0;
  for (int32_t i = 0; i <= last; ++i) {
    TPOINT& p = map.PointArray[i];
    if (p.station != station) continue;
    mover.Move(p.north, p.east, p.elevation);
    ++moved;
  }
  return moved;
}

// ---- The station page ----

namespace {

// A row of the page: the box of the stored value, the box of the corrected
// value, and the stations-grid column each is filled from (north and east
// by the coordinate order).
struct BoxPair {
  TEdit* TForm1::*stored;
  TEdit* TForm1::*corrected;
  int col;
  enum { Plain, North, East } plan = Plain;
};

const BoxPair kBoxPairs[] = {
    {&TForm1::Edit8, &TForm1::Edit19, 1},                   // instrument height
    {&TForm1::Edit9, &TForm1::Edit20, 2},                   // station name
    {&TForm1::Edit15, &TForm1::Edit24, 3},                  // backsight name
    {&TForm1::Edit10, &TForm1::Edit21, 4, BoxPair::North},  // station north
    {&TForm1::Edit13, &TForm1::Edit22, 4, BoxPair::East},   // station east
    {&TForm1::Edit14, &TForm1::Edit23, 6},                  // station elevation
    {&TForm1::Edit16, &TForm1::Edit25, 7, BoxPair::North},  // backsight north
    {&TForm1::Edit17, &TForm1::Edit26, 7, BoxPair::East},   // backsight east
    {&TForm1::Edit18, &TForm1::Edit27, 9},                  // backsight azimuth
};

int ColumnOf(const BoxPair& p, const Units& u) {
  switch (p.plan) {
    case BoxPair::North: return NorthCol(p.col, u);
    case BoxPair::East: return EastCol(p.col, u);
    default: return p.col;
  }
}

// Sets a box's text without its change event.
void SetQuietly(TEdit* box, const std::string& text) {
  std::function<void()> onChange = std::move(box->OnChange);
  box->OnChange = nullptr;
  box->SetText(text);
  box->OnChange = std::move(onChange);
}

// Fills both columns of boxes from a row of the stations grid: the stored
// values first, then the corrected ones, the azimuth last.  The coordinate
// boxes' change events do not run meanwhile: they would compute an azimuth
// from boxes of two stations, which the azimuth box's own fill replaces.
void FillBoxes(TForm1& form, int row) {
  const Units& u = form.st().units;
  for (const BoxPair& p : kBoxPairs)
    SetQuietly(form.*p.stored, form.StringGrid9->Cell(ColumnOf(p, u), row));
  for (const BoxPair& p : kBoxPairs)
    SetQuietly(form.*p.corrected, form.StringGrid9->Cell(ColumnOf(p, u), row));
}

StationRecord* SelectedStation(TForm1& form) {
  Lists& l = form.st().lists;
  const int32_t k = l.SelectedStation;
  if (k < 0 || static_cast<size_t>(k) >= l.StationList.size()) return nullptr;
  return &l.StationList.items[static_cast<size_t>(k)];
}

// A box's number in metres or decimal degrees; EConvertError when it holds
// no number.
double LengthOf(const TEdit* box, const Units& u) {
  return DistanceToMeters(StrToFloat(box->Text()), u.LengthUnit);
}
double AngleOf(const TEdit* box, const Units& u) {
  return AngleToDegrees(StrToFloat(box->Text()), u.AngleUnit);
}

// b - a as a turn in (-180, 180].
double TurnBetween(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// The backsight azimuth of a station given by its backsight's coordinates,
// from the four coordinate boxes.
void UpdateBacksightAzimuth(TForm1& form) {
  const StationRecord* s = SelectedStation(form);
  if (!s || s->orientationMode != 1) return;
  for (const TEdit* e : {form.Edit21, form.Edit22, form.Edit25, form.Edit26})
    if (e->Text().empty()) return;
  const Units& u = form.st().units;
  const double sn = LengthOf(form.Edit21, u), se = LengthOf(form.Edit22, u);
  const double bn = LengthOf(form.Edit25, u), be = LengthOf(form.Edit26, u);
  form.Edit27->SetText(FormatAngle(Azimuth(bn - sn, be - se), u.AngleUnit));
}

}  // namespace

void TForm1::StringGrid9SelectCell(int, int row, bool&) {
  Lists& l = st().lists;
  if (row <= 0 || StringGrid9->Cell(0, row).empty()) return;
  const size_t k = static_cast<size_t>(row - 1);
  if (k >= l.StationList.size()) return;  // a row without its station record
  FillBoxes(*this, row);
  l.StationList.current = static_cast<int>(k);
  l.SelectedStation = static_cast<int32_t>(k);
  const bool byAzimuth = l.StationList.items[k].orientationMode == 0;
  Edit25->SetEnabled(!byAzimuth);
  Edit26->SetEnabled(!byAzimuth);
  Edit27->SetEnabled(byAzimuth);
}

void TForm1::Edit21Change() { UpdateBacksightAzimuth(*this); }
void TForm1::Edit22Change() { UpdateBacksightAzimuth(*this); }
void TForm1::Edit25Change() { UpdateBacksightAzimuth(*this); }
void TForm1::Edit26Change() { UpdateBacksightAzimuth(*this); }

void TForm1::Button3Click() {
  StationRecord* s = SelectedStation(*this);
  if (!s) {
    host().MessageBox("没有选中测站: 请先在测站列表中选择一个测站。", "警告信息");
    return;
  }
  const Units& u = st().units;
  const bool byCoordinates = s->orientationMode == 1;

  // Every box is read before anything changes.  Each correction is the
  // difference between the corrected box and the stored-value box, both
  // read the same way, so a box left as it was moves nothing.
  StationMove m;
  m.stationN = s->stationN;
  m.stationE = s->stationE;
  m.dH = LengthOf(Edit19, u) - LengthOf(Edit8, u);
  m.dN = LengthOf(Edit21, u) - LengthOf(Edit10, u);
  m.dE = LengthOf(Edit22, u) - LengthOf(Edit13, u);
  m.dZ = LengthOf(Edit23, u) - LengthOf(Edit14, u);
  double dBackN = 0, dBackE = 0;
  if (byCoordinates) {
    dBackN = LengthOf(Edit25, u) - LengthOf(Edit16, u);
    dBackE = LengthOf(Edit26, u) - LengthOf(Edit17, u);
  }
  m.dAz = TurnBetween(AngleOf(Edit18, u), AngleOf(Edit27, u));
  // A backsight on the station itself gives no direction (its azimuth box
  // then holds the azimuth of a zero-length line): nothing is turned or
  // moved by it.  A correction of the heights alone still needs none.
  if (byCoordinates && LengthOf(Edit25, u) == LengthOf(Edit21, u) &&
      LengthOf(Edit26, u) == LengthOf(Edit22, u) &&
      (m.dAz != 0 || m.dN != 0 || m.dE != 0 || dBackN != 0 || dBackE != 0)) {
    host().MessageBox("后视点与测站重合, 无法确定后视方位角: 请改正测站或后视点坐标后再重算。",
                      "警告信息");
    return;
  }

  Lists& l = st().lists;
  const int32_t station = l.SelectedStation;
  MapExtents& extents = st().map.Extents;
  const StationMover mover(m, &extents);
  int left = RecomputeKnownPointsForStation(l.KnownPointList, *StringGrid1, station, mover, u);
  const int leftKnown = left;
  left += RecomputeRawRecordsForStation(l.RawRecordList, *StringGrid7, station, mover, u);
  RecomputeMapPointsForStation(st().map, station, mover);

  // The station takes the corrected values, and its row and both columns of
  // boxes show them: a second press finds nothing to correct, and a save
  // stores the station the records now agree with.
  s->stationN += m.dN;
  s->stationE += m.dE;
  s->stationZ += m.dZ;
  s->instrumentHeight += m.dH;
  s->backsightN += dBackN;
  s->backsightE += dBackE;
  extents.Widen(s->stationN, s->stationE);
  if (byCoordinates) extents.Widen(s->backsightN, s->backsightE);
  if (m.dAz != 0) {
    double az = std::fmod(s->backsightAzimuth + m.dAz, 360.0);
    s->backsightAzimuth = az < 0 ? az + 360 : az;
  }
  const int row = station + 1;
  StringGrid9->BeginUpdate();
  std::vector<std::string> cells = StationRowCells(row, *s, u);
  for (int c = 1; c < static_cast<int>(cells.size()); ++c) StringGrid9->SetCell(c, row, cells[c]);
  StringGrid9->EndUpdate();
  FillBoxes(*this, row);

  if (left > 0)
    host().MessageBox("已知点列表 " + IntToStr(leftKnown) + " 行和原始数据记录列表 " + IntToStr(left - leftKnown) +
                          " 行已不再显示填入时的记录 (被编辑、导入或清除); 它们的记录已重算, 这些行保持原样。",
                      "警告信息");
}

}  // namespace qv
