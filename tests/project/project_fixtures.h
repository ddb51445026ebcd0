// Project files of every version, assembled byte by byte with a small
// little-endian builder that shares nothing with the program's writer.  Each
// holds one record (or a few) in every table its version has; the offsets of
// the fields the damage tests change are remembered.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

class ByteBuilder {
 public:
  ByteBuilder& I32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(u >> (8 * i)));
    return *this;
  }
  ByteBuilder& F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(u >> (8 * i)));
    return *this;
  }
  ByteBuilder& U8(uint8_t v) {
    bytes.push_back(static_cast<char>(v));
    return *this;
  }
  // A fixed text field: the text, a NUL, then `fill` up to the field size
  // (the bytes after the terminator carry no meaning).
  ByteBuilder& Text(std::string_view s, size_t field, char fill = '\0') {
    std::string f(field, fill);
    std::memcpy(f.data(), s.data(), s.size());
    if (s.size() < field) f[s.size()] = '\0';
    bytes += f;
    return *this;
  }
  ByteBuilder& Raw(std::string_view s) {
    bytes += s;
    return *this;
  }
  ByteBuilder& Zeros(size_t n) {
    bytes.append(n, '\0');
    return *this;
  }
  size_t Size() const { return bytes.size(); }
  void Patch32(size_t at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(u >> (8 * i));
  }
  std::string bytes;
};

inline int32_t Get32(const std::string& b, size_t at) {
  uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<uint8_t>(b[at + i]);
  return static_cast<int32_t>(u);
}

// Display settings written into a version 201 or 300 header.
struct HeaderUnits {
  int angle = 0, length = 0, order = 0;
};

struct Fixture {
  int version = 300;
  std::string bytes;
  // Offsets of fields the damage tests change.
  size_t headerAt = 10;       // header word 0
  size_t knownCountAt = 0;    // the known-point count word
  size_t roadAt = 0;          // the road block
  size_t mapAt = 0;           // the map section
  size_t layerLastAt = 0;     // LayerLast
  size_t layerNameAt = 0;     // the length word of layer name 0
  size_t pointsAt = 0;        // point record 0
  size_t pointSize = 0;
  size_t lineAt = 0;          // line record 0
  size_t sectionsAt = 0;      // cross section 0 (0 when the version has none)
};

// The fixture's content, the same in every version (a version shows what it
// carries of it).
//   station ST1/BS1 at 1000/2000/50, backsight 1100/2100, azimuth 45,
//     height 1.5, by backsight coordinates (version 300 only);
//   known point K1 C1 1010.5 2020.25 55.125; stake-out point S1 C2 1500 2500 60;
//   stake-out angle A1 C3 90 10.5 20.25; resection R1 30 60 100 200 900 1900 40;
//   raw record P1 C4 aux 7 8, height 1.6, length2 12.5, angles 45.3 90 (DDD.MMSS),
//     distance 25.75, 1200 2200 48.5;
//   road: intersection points (3000.5, 4000.25, 100, 0, 60) and (3100, 4100, 0, 0, 0),
//     one vertical element (10, 20, 30);
//   map: layers "ROAD" and "HOUSE"; points (500, 600), (510, 620), (520, 640);
//     a line through 0, 1, 2 on layer -5; an area through 0, 1, 2 filled with 7;
//     two texts; point names PT1, PT2; codes 101 HOUSE and 102 ROAD (200 on);
//   one cross section K0+100 with three points (120 on).
// With copies > 1 every list table holds that many records (names get "-k").
inline Fixture BuildFixture(int version, HeaderUnits units = {}, int copies = 1) {
  Fixture f;
  f.version = version;
  ByteBuilder b;
  b.Raw("QAVIR6v" + std::to_string(version));
  const int words = version == 100 ? 7 : version >= 201 ? 18 : 15;
  const bool v300 = version == 300;
  const int base = v300 ? 1 : 0;
  b.Zeros(4 * words);
  auto word = [&](int i, int32_t v) { b.Patch32(f.headerAt + 4 * i, v); };
  if (words == 18) {
    word(15, units.angle);
    word(16, units.length);
    word(17, units.order);
  }
  auto station = [&] {
    if (v300) b.I32(0);
  };
  auto nm = [](const char* name, int k) {
    return k == 0 ? std::string(name) : std::string(name) + "-" + std::to_string(k);
  };
  if (v300) word(0, copies);
  for (int k = 0; v300 && k < copies; ++k) {
    b.Text(nm("ST1", k), 15).Text("BS1", 15);
    for (double d : {1000.0, 2000.0, 50.0, 1100.0, 2100.0, 45.0, 1.5}) b.F64(d);
    b.I32(1);
  }
  f.knownCountAt = f.headerAt + 4 * base;
  for (int t = 0; t < 5; ++t) word(base + t, copies);
  for (int k = 0; k < copies; ++k) {
    b.Text(nm("K1", k), 20, 'x').Text("C1", 10, 'y').F64(1010.5).F64(2020.25).F64(55.125);
    station();
  }
  for (int k = 0; k < copies; ++k) {
    b.Text(nm("S1", k), 20).Text("C2", 10).F64(1500).F64(2500).F64(60);
    station();
  }
  for (int k = 0; k < copies; ++k) {
    b.Text(nm("A1", k), 20).Text("C3", 10).F64(90).F64(10.5).F64(20.25);
    station();
  }
  for (int k = 0; k < copies; ++k) {
    b.Text(nm("R1", k), 20);
    for (double d : {30.0, 60.0, 100.0, 200.0, 900.0, 1900.0, 40.0}) b.F64(d);
    station();
  }
  for (int k = 0; k < copies; ++k) {
    b.Text(nm("P1", k), 20).Text("C4", 10).I32(7).I32(8);
    for (double d : {1.6, 12.5, 45.3, 90.0, 25.75, 1200.0, 2200.0, 48.5}) b.F64(d);
    station();
  }

  // Road block: counts and all 256 entries of every array.
  f.roadAt = b.Size();
  word(base + 5, 123456);  // not used when reading
  std::vector<std::vector<double>> h(5, std::vector<double>(256, 0.0)), v(3, std::vector<double>(256, 0.0));
  const double ip[2][5] = {{3000.5, 4000.25, 100, 0, 60}, {3100, 4100, 0, 0, 0}};
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 5; ++c) h[c][i + 1] = ip[i][c];
  h[0][200] = 777;  // above the count: carried, never shown
  v[0][1] = 10, v[1][1] = 20, v[2][1] = 30;
  b.I32(2).F64(0);
  for (auto& a : h)
    for (double d : a) b.F64(d);
  b.I32(1).F64(0);
  for (auto& a : v)
    for (double d : a) b.F64(d);

  // Map section.
  f.mapAt = b.Size();
  word(base + 6, 654321);
  f.layerLastAt = b.Size();
  b.I32(1).I32(2).I32(0).I32(0).I32(1).I32(1);
  if (version >= 200) b.I32(1);
  for (double d : {0.0, 0.0, 320.0, 320.0, 1.0, 2.0, 3.0}) b.F64(d);
  f.layerNameAt = b.Size();
  b.I32(4).Raw("ROAD").Raw("zzzz");
  b.I32(5).Raw("HOUSE").Zeros(5);
  f.pointsAt = b.Size();
  const double pts[3][3] = {{500, 600, 10.5}, {510, 620, 11.5}, {520, 640, -10000}};
  for (int i = 0; i < 3; ++i) {
    size_t at = b.Size();
    b.I32(i == 2).I32(1).I32(5 + i).I32(3).I32(11).I32(12).I32(i == 2 ? -1 : i).I32(13).I32(1);
    b.F64(pts[i][0]).F64(pts[i][1]).F64(pts[i][2]).I32(100 + i);
    if (v300) b.I32(0);
    if (version >= 200) b.Text("T1-" + std::to_string(i), 16).Text("T2", 16);
    f.pointSize = b.Size() - at;
  }
  f.lineAt = b.Size();
  b.U8(0).Zeros(3).I32(-5).I32(12).I32(2).F64(0.5).U8(1).Zeros(3).I32(3);
  b.U8(7).U8(9).Zeros(2).U8(5).Zeros(3).I32(1);
  b.I32(0).I32(1).I32(2);
  b.U8(0).Zeros(3).I32(1).I32(20).I32(7).I32(4).F64(0.25).U8(2).Zeros(3).I32(3);
  b.U8(1).U8(0).Zeros(2).U8(0).Zeros(3).I32(0);
  b.I32(0).I32(1).I32(2);
  b.I32(3).Raw("PT1").Zeros(3);
  b.I32(3).Raw("PT2").Zeros(3);
  if (version >= 200) {
    b.Text("101", 16).Text("HOUSE", 16);
    b.Text("102", 16).Text("ROAD", 16);
  }

  if (version >= 120) {
    f.sectionsAt = b.Size();
    word(base + 7, 1);
    b.I32(0x1234).I32(0x5678).Text("K0+100", 52).I32(2);
    const double sp[3][2] = {{-5, 10.5}, {0, 11}, {5, 10.75}};
    for (int i = 0; i < 200; ++i) b.F64(i < 3 ? sp[i][0] : 999999.9).F64(i < 3 ? sp[i][1] : 999999.9);
    const char* notes[3] = {"L", "C", "R"};
    for (int i = 0; i < 200; ++i) b.Text(i < 3 ? notes[i] : "", 50);
  }
  f.bytes = std::move(b.bytes);
  return f;
}

}  // namespace qv::test
