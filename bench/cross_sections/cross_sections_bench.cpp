// The cross-section exports at full size: sections of 200 points each.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/form1.h"
#include "exchange/cross_sections.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace qv {
namespace {

std::string Name(int k) {
  std::string name = "K";
  name += std::to_string(k);
  return name;
}

TDMCLASS FullSection(int k) {
  TDMCLASS s;
  CopyToField(s.name, sizeof s.name, Name(k));
  for (int j = 0; j < kCrossSectionPoints; ++j) {
    s.offset[j] = -50 + 0.5 * j + 0.001 * k;
    s.elevation[j] = 100 + 0.37 * (j % 17) - 0.011 * k;
    CopyToField(s.notes[j], sizeof s.notes[j], j % 3 ? "" : "edge");
  }
  s.last = kCrossSectionPoints - 1;
  return s;
}

// The text of one section's DXF file, formatted in memory.
void BM_SectionDxfLines(benchmark::State& state) {
  TDMCLASS s = FullSection(1);
  for (auto _ : state) {
    unsigned handle = kSectionFirstHandle;
    std::string bytes;
    for (const auto& l : SectionDxfLines(s, 200, 1000, handle)) {
      bytes += l;
      bytes += "\r\n";
    }
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_SectionDxfLines);

// The same text formatted the plain way, by fprintf into a buffered stream
// that discards it: "%X" and "%.15g".
void BM_SectionDxfFprintf(benchmark::State& state) {
  TDMCLASS s = FullSection(1);
  std::FILE* f = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    unsigned h = kSectionFirstHandle;
    std::fprintf(f, "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOLYLINE\r\n  5\r\n%X\r\n", h++);
    std::fprintf(f, "  8\r\n0\r\n 62\r\n1\r\n 66\r\n1\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n");
    for (int j = 0; j < kCrossSectionPoints; ++j)
      std::fprintf(f, "  0\r\nVERTEX\r\n  5\r\n%X\r\n  8\r\n0\r\n 10\r\n%.15g\r\n 20\r\n%.15g\r\n 30\r\n0.000\r\n",
                   h++, 200 * 0.001 * s.offset[j], 1000 * 0.001 * s.elevation[j]);
    std::fprintf(f, "  0\r\nSEQEND\r\n  5\r\n%X\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", h++);
  }
  std::fclose(f);
}
BENCHMARK(BM_SectionDxfFprintf);

// A whole export command (text or DXF) of state.range(0) sections.
template <void (TForm1::*Command)()>
void BM_Export(benchmark::State& state) {
  ScriptedHost host;
  TForm1 form(host);
  for (int k = 0; k < state.range(0); ++k) {
    form.st().sections.CrossSectionList.push_back(FullSection(k));
    form.ListBox1->AddItem(Name(k));
  }
  test::TempDir dir;
  for (auto _ : state) {
    host.directoryAnswers = {dir.path()};
    (form.*Command)();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Export<&TForm1::DXF2Click>)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<&TForm1::N4Click>)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
