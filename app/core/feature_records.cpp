// The project-file records of the map's points, lines and areas.
#include <algorithm>

#include "core/map_model.h"
#include "core/project_io.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

// A byte field stored in a 4-byte slot: byte 0 holds the value, the other
// three carry no meaning (written as 0).
uint8_t ReadByteSlot(ProjectReader& in) {
  uint8_t b[4];
  in.Bytes(b, 4);
  return b[0];
}

void WriteByteSlot(BinaryWriter& out, uint8_t v0, uint8_t v1 = 0) {
  const uint8_t b[4] = {v0, v1, 0, 0};
  out.Bytes(b, 4);
}

// The common tail of the line and area heads: aux1, count, the aux2/aux3
// slot, the second aux3 slot and the shape.  aux2 comes from the first slot,
// aux3 from the second.
template <class F>
void ReadHeadTail(ProjectReader& in, F& f) {
  f.aux1 = ReadByteSlot(in);
  f.count = in.Int32();
  f.aux2 = ReadByteSlot(in);
  f.aux3 = ReadByteSlot(in);
  f.shape = in.Int32();
}

template <class F>
int32_t WrittenCount(const F& f) {
  return std::clamp<int32_t>(f.count, 0, static_cast<int32_t>(f.vertices.size()));
}

template <class F>
void WriteHeadTail(BinaryWriter& out, const F& f) {
  WriteByteSlot(out, f.aux1);
  out.Int32(WrittenCount(f));
  WriteByteSlot(out, f.aux2, f.aux3);
  WriteByteSlot(out, f.aux3);
  out.Int32(f.shape);
}

template <class F>
void WriteVertices(BinaryWriter& out, const F& f) {
  int32_t n = WrittenCount(f);
  for (int32_t i = 0; i < n; ++i) out.Int32(f.vertices[i]);
}

// Reads the vertex list of a line or area after its head: the count must be
// covered by the bytes left and every index must address the point array.
// `what` names the feature in a message; it is made only for one.
template <class F, class What, class OnVertex>
bool ReadVertices(ProjectReader& in, F& f, What&& what, OnVertex&& onVertex) {
  if (!in.ok()) return false;
  if (f.count < 0)
    return in.Fail(ProjectFault::Damaged, what() + "的顶点数 " + IntToStr(f.count) + " 无效");
  if (in.Remaining() / 4 < static_cast<size_t>(f.count))
    return in.NeedRecords(f.count, 4, what() + "的顶点表");
  f.vertices.resize(f.count);
  in.Int32s(f.vertices.data(), f.vertices.size());
  for (int32_t v : f.vertices) {
    if (v < 0 || v >= kMaxPoints) return in.InRange(v, 0, kMaxPoints - 1, what() + "的顶点序号");
    onVertex(v);
  }
  return in.ok();
}

// Checks that a head of `size` bytes remains.
template <class What>
bool NeedHead(ProjectReader& in, size_t size, What&& what) {
  return in.ok() && (in.Remaining() >= size || in.Need(size, what()));
}

}  // namespace

size_t TPOINT::RecordSize(int version) {
  if (version >= 300) return 100;
  if (version >= 200) return 96;
  return 64;
}

void TPOINT::ReadRecord(ProjectReader& in, int version) {
  deleted = in.Int32();
  layer = in.Int32();
  if (layer < 0) layer = 0;
  symbol = in.Int32();
  colour = in.Int32();
  aux1 = in.Int32();
  aux2 = in.Int32();
  nameIndex = in.Int32();
  aux3 = in.Int32();
  showElevation = in.Int32();
  north = in.Double();
  east = in.Double();
  elevation = in.Double();
  number = in.Int32();
  if (version >= 300) station = in.Int32();
  if (version >= 200) {
    in.Bytes(text1, sizeof text1);
    in.Bytes(text2, sizeof text2);
  }
}

void TPOINT::WriteRecord(BinaryWriter& out) const {
  for (int32_t v : {deleted, layer, symbol, colour, aux1, aux2, nameIndex, aux3, showElevation})
    out.Int32(v);
  out.Double(north);
  out.Double(east);
  out.Double(elevation);
  out.Int32(number);
  out.Int32(station);
  out.Bytes(text1, sizeof text1);
  out.Bytes(text2, sizeof text2);
}

bool TLINE::ReadRecord(ProjectReader& in, const std::vector<TPOINT>& points, int index) {
  auto what = [index] { return "线 " + IntToStr(index) + " "; };
  if (!NeedHead(in, kHeadSize, what)) return false;
  bounds[0] = bounds[1] = 9999999.999;
  bounds[2] = bounds[3] = -9999999.999;
  deleted = ReadByteSlot(in);
  layer = in.Int32();
  if (layer < 0) layer = 0;
  symbol = in.Int32();
  colour = in.Int32();
  width = in.Double();
  ReadHeadTail(in, *this);
  return ReadVertices(in, *this, what, [&](int32_t v) {
    const TPOINT& p = points[v];
    bounds[0] = std::min(bounds[0], p.north);
    bounds[1] = std::min(bounds[1], p.east);
    bounds[2] = std::max(bounds[2], p.north);
    bounds[3] = std::max(bounds[3], p.east);
  });
}

void TLINE::WriteRecord(BinaryWriter& out) const {
  WriteByteSlot(out, deleted);
  out.Int32(layer);
  out.Int32(symbol);
  out.Int32(colour);
  out.Double(width);
  WriteHeadTail(out, *this);
  WriteVertices(out, *this);
}

bool TPOLYGON::ReadRecord(ProjectReader& in, int index) {
  auto what = [index] { return "面 " + IntToStr(index) + " "; };
  if (!NeedHead(in, kHeadSize, what)) return false;
  deleted = ReadByteSlot(in);
  layer = in.Int32();
  if (layer < 0) layer = 0;
  symbol = in.Int32();
  fillSymbol = in.Int32();
  colour = in.Int32();
  width = in.Double();
  ReadHeadTail(in, *this);
  return ReadVertices(in, *this, what, [](int32_t) {});
}

void TPOLYGON::WriteRecord(BinaryWriter& out) const {
  WriteByteSlot(out, deleted);
  out.Int32(layer);
  out.Int32(symbol);
  out.Int32(fillSymbol);
  out.Int32(colour);
  out.Double(width);
  WriteHeadTail(out, *this);
  WriteVertices(out, *this);
}

}  // namespace qv
