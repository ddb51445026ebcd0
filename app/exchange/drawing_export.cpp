#include "exchange/drawing_export.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <span>
#include <thread>
#include <unordered_set>

#include "core/dxf_context.h"
#include "core/dxf_pieces.h"
#include "core/form1.h"
#include "core/grid_cells.h"
#include "core/map_model.h"
#include "core/map_view.h"
#include "core/road_view.h"
#include "platform/files.h"
#include "platform/text.h"
#include "symbols/area_feature.h"
#include "symbols/dxf_entities.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"

namespace qv {

namespace {

const char* const kErrorCaption = "错误信息";
const char* const kNumberLayer = "序号";
const char* const kElevationLayer = "高程标注";
const char* const kNotWritten = ", 未输出DXF文件";

// The point-symbol rows of the grids' points: "三角点" for the known points,
// "导线点" for the stake-out points.
constexpr int32_t kKnownPointSymbol = 1;
constexpr int32_t kStakeoutPointSymbol = 5;

bool EndsWithDxf(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view e = name.substr(name.size() - 4);
  return e[0] == '.' && (e[1] | 0x20) == 'd' && (e[2] | 0x20) == 'x' && (e[3] | 0x20) == 'f';
}

// A layer name as CAD programs compare them: ASCII letters without case.
// The trail byte of a GBK character is left as it is.
std::string LayerKey(std::string_view name) {
  std::string key(name);
  for (size_t i = 0; i < key.size(); ++i) {
    const auto b = static_cast<unsigned char>(key[i]);
    if (b >= 0x81 && b <= 0xFE) {
      ++i;
    } else if (b >= 'A' && b <= 'Z') {
      key[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return key;
}

}  // namespace

std::string DrawingDxfName(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const std::string_view file =
      slash == std::string::npos ? std::string_view(chosen) : std::string_view(chosen).substr(slash + 1);
  if (file.size() > 4 && EndsWithDxf(file)) return chosen;
  return chosen + ".dxf";
}

std::string DxfLayerNameOf(std::string_view stored) {
  std::string name(stored);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0x81 && b <= 0xFE) {
      ++i;  // a GBK character: its trail byte may look like a backslash or '|'
    } else if (b == '\r' || b == '\n') {
      name[i] = ' ';
    } else if (std::string_view("<>/\\\":;?*|=`").find(name[i]) != std::string_view::npos) {
      name[i] = '_';
    }
  }
  return name.empty() ? std::string("0") : name;
}

std::vector<std::string> DxfLayerNames(const MapModel& map) {
  const int64_t last = LastIndexOf(map.LayerLast, map.LayerNames.size());
  std::vector<std::string> names;
  for (int64_t i = 0; i <= last; ++i) names.push_back(DxfLayerNameOf(map.LayerNames[i]));
  return names;
}

void WriteDrawingLayerRecords(DxfWriter& w, const std::vector<std::string>& names, bool points) {
  std::unordered_set<std::string> written;
  auto record = [&](std::string_view name) {
    if (written.insert(LayerKey(name)).second) WriteDxfLayerRecord(w, name);
  };
  for (const std::string& name : names) record(name);
  record("0");
  if (!names.empty() || points) {
    record(kNumberLayer);
    record(kElevationLayer);
  }
}

namespace {

// The grids' points as point symbols on layer index 0 with colour 0.
void WriteGridPoints(DxfWriter& w, const SymbolDxfOptions& options,
                     std::span<const DrawingGridPoint> points, int32_t symbol) {
  if (!options.tables) return;
  for (const DrawingGridPoint& p : points)
    WriteDxfPointSymbol(w, *options.tables, 0, 0, p.north, p.east, p.elevation, symbol);
}

// The entity passes cut into pieces of about the same size of DXF text
// (a point writes about 1 KB, a line about 2 KB, an area with its fill
// about 20 KB), each formatted on its own.  Every feature writer sets the
// linetype and width it uses, so a piece needs nothing of the one before.
struct DrawingPieces {
  enum Kind { Points, Lines, Areas, KnownPoints, StakeoutPoints };
  struct Piece {
    Kind kind;
    int64_t begin, end;  // indexes [begin, end) of the kind
  };
  std::vector<Piece> pieces;

  void Add(Kind kind, int64_t count, int64_t size) {
    for (int64_t i = 0; i < count; i += size) pieces.push_back({kind, i, std::min(count, i + size)});
  }
};

constexpr int64_t kPointsPerPiece = 256;
constexpr int64_t kLinesPerPiece = 128;
constexpr int64_t kAreasPerPiece = 12;
constexpr int64_t kGridPointsPerPiece = 512;

void WriteDrawingPiece(DxfWriter& w, const MapModel& map, const SymbolDxfOptions& options,
                       const DrawingExtras& extras, const DrawingPieces::Piece& p) {
  switch (p.kind) {
    case DrawingPieces::Points:
      for (int64_t i = p.begin; i < p.end; ++i) WriteMapPointDxf(w, options, map.PointArray[i]);
      break;
    case DrawingPieces::Lines:
      for (int64_t i = p.begin; i < p.end; ++i) WriteMapLineDxf(w, options, map.LineArray[i]);
      break;
    case DrawingPieces::Areas:
      for (int64_t i = p.begin; i < p.end; ++i)
        WriteMapPolygonDxf(w, options, map.PolygonArray[i]);
      break;
    case DrawingPieces::KnownPoints:
      WriteGridPoints(w, options,
                      std::span(extras.knownPoints).subspan(p.begin, p.end - p.begin),
                      kKnownPointSymbol);
      break;
    case DrawingPieces::StakeoutPoints:
      WriteGridPoints(w, options,
                      std::span(extras.stakeoutPoints).subspan(p.begin, p.end - p.begin),
                      kStakeoutPointSymbol);
      break;
  }
}

}  // namespace

void WriteDrawingDxf(DxfWriter& w, const std::string pieces[3], const MapModel& map,
                     const SymbolDxfOptions& options, const DrawingExtras& extras,
                     const std::function<void()>& progress) {
  const std::vector<std::string> names = DxfLayerNames(map);
  w.SetLayerNames(&names);
  w.Raw(pieces[0]);
  WriteDrawingLayerRecords(w, names, map.PointLast >= 0);
  w.Raw("\r\n");
  w.Raw(pieces[1]);
  DrawingPieces cut;
  cut.Add(DrawingPieces::Points, LastIndexOf(map.PointLast, map.PointArray.size()) + 1,
          kPointsPerPiece);
  cut.Add(DrawingPieces::Lines, LastIndexOf(map.LineLast, map.LineArray.size()) + 1,
          kLinesPerPiece);
  cut.Add(DrawingPieces::Areas, LastIndexOf(map.PolygonLast, map.PolygonArray.size()) + 1,
          kAreasPerPiece);
  cut.Add(DrawingPieces::KnownPoints, static_cast<int64_t>(extras.knownPoints.size()),
          kGridPointsPerPiece);
  cut.Add(DrawingPieces::StakeoutPoints, static_cast<int64_t>(extras.stakeoutPoints.size()),
          kGridPointsPerPiece);
  WriteDxfPieces(
      w, cut.pieces.size(),
      [&](DxfWriter& pw, size_t k) { WriteDrawingPiece(pw, map, options, extras, cut.pieces[k]); },
      progress);
  if (extras.road) WriteRoadDxf(*extras.road, w, extras.roadMetresPerUnit);
  w.Raw("\r\n");
  w.Raw(pieces[2]);
  w.SetLayerNames(nullptr);
}

// ---- The command ----

namespace {

std::string NotANumber(const std::string& what, const std::string& text) {
  return what + " \"" + text + "\" 不是数字" + kNotWritten;
}

// The points of a list grid in metres, each cell checked; false with the
// message naming the first bad cell.
bool ReadGridPoints(const TStringGrid& g, const Units& units,
                    std::vector<DrawingGridPoint>& out, std::string& fault) {
  const double k = MetresPerDisplayUnit(units.LengthUnit);
  const int cols[3] = {GridNorthColumn(units), GridEastColumn(units), 4};
  ForEachGridPointRow(g, [&](int r) {
    if (!fault.empty()) return;
    double v[3];
    for (int i = 0; i < 3; ++i)
      if (!TryStrToFloat(g.Cell(cols[i], r), v[i])) {
        fault = NotANumber(CellPlace(g, cols[i], r), g.Cell(cols[i], r));
        return;
      }
    out.push_back({v[0] * k, v[1] * k, v[2] * k});
  });
  return fault.empty();
}

// The road as StringGrid5 holds it, by the road grids' refill rule; false
// with the message naming the first bad cell, or the rows past the 255th
// element that the road cannot hold.
bool ReadRoad(const TStringGrid& g, int coordinateOrder, TROAD& road, std::string& fault) {
  try {
    RefillRoadFromGrid(road, g, coordinateOrder);
    fault = RoadRowsFault(g, false);
  } catch (const EConvertError& e) {
    fault = e.Message();
  }
  if (fault.empty()) return true;
  fault += kNotWritten;
  return false;
}

}  // namespace

namespace {

// The message of the first of count features whose DXF would be too large
// (check(i) gives feature i's), or none.  The features are checked in runs
// on the pieces' worker threads; the first run with a fault holds the first
// feature with one.
template <class Check>
std::string FirstFault(int64_t count, const Check& checkOne) {
  auto check = [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) {
      std::string fault = checkOne(i);
      if (!fault.empty()) return fault;
    }
    return std::string();
  };
  constexpr int64_t kFeaturesPerRun = 64;
  const int64_t runs = std::min<int64_t>(static_cast<int64_t>(DxfPieceWorkers()),
                                         count / kFeaturesPerRun);
  if (runs <= 1) return check(0, count);
  std::vector<std::string> faults(runs);
  std::vector<std::exception_ptr> errors(runs);
  {
    std::vector<std::jthread> threads;
    for (int64_t r = 0; r < runs; ++r)
      threads.emplace_back([&, r] {
        try {
          faults[r] = check(count * r / runs, count * (r + 1) / runs);
        } catch (...) {
          errors[r] = std::current_exception();
        }
      });
  }
  for (int64_t r = 0; r < runs; ++r) {
    if (errors[r]) std::rethrow_exception(errors[r]);
    if (!faults[r].empty()) return faults[r];
  }
  return {};
}

// The message of the first line, then of the first area, whose DXF would be
// too large, or none.
std::string FirstFeatureFault(const MapModel& m, double scale) {
  std::string fault =
      FirstFault(LastIndexOf(m.LineLast, m.LineArray.size()) + 1, [&](int64_t i) {
        return CheckLineFeatureDxf(m.PointArray, scale, m.LineArray[i], static_cast<int>(i));
      });
  if (!fault.empty()) return fault;
  return FirstFault(LastIndexOf(m.PolygonLast, m.PolygonArray.size()) + 1, [&](int64_t i) {
    return CheckAreaFeatureDxf(m.PointArray, scale, m.PolygonArray[i], static_cast<int>(i));
  });
}

}  // namespace

bool ReadDrawingExportInputs(TForm1& f, DrawingExportInputs& in, std::string& fault) {
  AppState& s = f.st();
  const std::string& scaleText = f.Edit1->Text();
  if (!TryStrToFloat(scaleText, in.scale)) {
    fault = NotANumber(f.Label5->Caption(), scaleText);
    return false;
  }
  if (!(in.scale >= kMinDxfOutputScale && in.scale <= kMaxDxfOutputScale)) {
    fault = f.Label5->Caption() + " \"" + scaleText + "\" 超出范围 (" +
            FloatToStr(kMinDxfOutputScale) + " 至 " + FloatToStr(kMaxDxfOutputScale) + ")" +
            kNotWritten;
    return false;
  }
  // A line or an area whose ticks, fill or hatching would make millions of
  // entities (a vertex far from the survey) is named before anything is
  // written.
  fault = FirstFeatureFault(s.map, in.scale);
  if (!fault.empty()) {
    fault += kNotWritten;
    return false;
  }
  const char* const pieceNames[3] = {"a01.lib", "a02.lib", "a03.lib"};
  for (int i = 0; i < 3; ++i) {
    const std::string path = PathJoin(s.StartDirectory, pieceNames[i]);
    if (const ReadResult r = ReadWholeFile(path, in.pieces[i]); !r)
      fault = "DXF模板文件: " + ReadFailureMessage(path, r) + kNotWritten;
    else if (in.pieces[i].empty())
      fault = "DXF模板文件是空的: " + path + kNotWritten;
    if (!fault.empty()) return false;
  }
  DrawingExtras& x = in.extras;
  if (f.CheckBox3->Checked() &&
      !ReadGridPoints(*f.StringGrid1, s.units, x.knownPoints, fault))
    return false;
  if (f.CheckBox9->Checked() &&
      !ReadGridPoints(*f.StringGrid2, s.units, x.stakeoutPoints, fault))
    return false;
  // The road is read into a copy: the export changes no record.
  in.road = s.road;
  if (f.CheckBox11->Checked() && f.StringGrid5->RowCount() > 0) {
    if (!ReadRoad(*f.StringGrid5, s.units.CoordinateOrder, in.road, fault))
      return false;
    x.road = &in.road;
    x.roadMetresPerUnit = MetresPerDisplayUnit(s.units.LengthUnit);
  }
  return true;
}

void TForm1::DXF1Click() {
  SaveDialog1->Filter = kDrawingDxfFilter;
  SaveDialog1->FilterIndex = 1;
  if (!host().ExecuteSave(*SaveDialog1)) return;
  AppState& s = st();
  const std::string output = DrawingDxfName(SaveDialog1->FileName);
  auto refuse = [this](const std::string& message) { host().MessageBox(message, kErrorCaption); };

  // Every input is checked before anything is renamed or written.
  DrawingExportInputs in;
  std::string fault;
  if (!ReadDrawingExportInputs(*this, in, fault)) return refuse(fault);
  // A folder (or a link to one) is refused here already, with the safe
  // replacement's own words, before the export's settings change.
  std::error_code ec;
  if (std::filesystem::is_directory(output, ec)) {
    const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(output, ec));
    return refuse(WriteFailureMessage(
        output, link ? WriteResult{WriteFault::Link, ELOOP} : WriteResult{WriteFault::Folder, EISDIR}));
  }

  s.dxf.DxfOutputScale = in.scale;
  s.dxf.ElevationDecimals = RadioButton4->Checked() ? 1 : 2;
  if (!s.StartDirectory.empty()) SetCurrentDirectory(s.StartDirectory);
  // Written into a new file beside the target, which replaces it (keeping
  // the old one as its backup) only once it is complete.
  OutputSink sink;
  if (const WriteResult r = sink.Open(output, /*keepBackup=*/true); !r)
    return refuse(WriteFailureMessage(output, r));
  DxfWriter w(sink, s.dxf, s.map);
  WriteDrawingDxf(w, in.pieces, s.map, DrawingSymbolOptions(*this), in.extras,
                  [this] { ProcessMessages(); });
  if (const WriteResult r = sink.Close(); !r) refuse(WriteFailureMessage(output, r));
}

SymbolDxfOptions DrawingSymbolOptions(const TForm1& f) {
  SymbolDxfOptions options;
  options.tables = &f.st().symbols;
  options.allElevations = f.CheckBox7->Checked();
  options.splineToPolyline = f.CheckBox8->Checked();
  return options;
}

}  // namespace qv
