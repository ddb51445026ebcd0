// The drawing's DXF export and text dump of a full-capacity project (20000
// points, 10000 lines, 2000 areas, 4000 texts, 50 layers, 1000 known and
// 1000 stake-out points, a road of 255 points), measured against an fprintf
// writer of the same bytes and against ezdxf writing the same entities.
//
// BM_DrawingDxfCommand   the menu command: checks, the bytes built in memory,
//                        the safe replace (a new file flushed to the disk,
//                        renamed over the target, the backup)
// BM_DrawingDxfNoFlush   the same checks and bytes, built in memory and
//                        written with one fwrite, no flush to the disk
// BM_DrawingDxfFprintf   fprintf of every group code and value: the same bytes
// BM_DrawingDxfReplay    the same group codes and values through the export's
//                        DxfWriter and one fwrite: the formatting and the sink
//                        alone, without the symbols' geometry
// Their counters "vs_fprintf" and "vs_ezdxf" are the reference's time over
// theirs (both measured as real time in this run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/form1.h"
#include "exchange/drawing_dump.h"
#include "exchange/drawing_export.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/project_generator.h"
#include "support/test_support.h"
#include "symbols/feature_dxf.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// A main window with the full project open, the road shown and the real
// pieces and symbol tables in its start directory.
struct FullWindow {
  test::TempDir dir;
  ScriptedHost host;
  TForm1 form{host};
  std::string output = dir.File("full.dxf");
  FullWindow() {
    test::OpenInStartDirectory(form, host, dir, "full.qvr",
                               test::GenerateProjectFile(test::ProjectSize::FullCapacity(), 1));
    form.CheckBox11->SetChecked(true);
  }
  void Export() {
    host.saveAnswers.push_back(output);
    form.Get<TMenuItem>("DXF1")->Click();
  }
};

FullWindow& Window() {
  static FullWindow w;
  return w;
}

// The export's bytes, kept once for the references.
const std::string& Reference() {
  static const std::string bytes = [] {
    FullWindow& w = Window();
    w.form.st().dxf.DxfHandleCounter = 6000;
    w.Export();
    std::string b;
    ReadWholeFile(w.output, b);
    // QV_BENCH_KEEP=FILE keeps a copy of the exported drawing to look at.
    if (const char* keep = std::getenv("QV_BENCH_KEEP")) ReplaceFile(keep, b, false);
    return b;
  }();
  return bytes;
}

// ---- fprintf of the same bytes ----

struct Pair {
  enum Kind { Text, Int, Real } kind;
  int code;
  std::string text;
  long long i = 0;
  double r = 0;
};

// The group pairs of a run of lines that each begin with "\r\n", each value
// typed as the DXF group says, kept as text where printing it back would
// not give the same bytes.
std::vector<Pair> Pairs(std::string_view s) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < s.size();) {
    const size_t end = s.find("\r\n", at + 2);
    lines.push_back(s.substr(at + 2, (end == std::string::npos ? s.size() : end) - at - 2));
    at = end == std::string::npos ? s.size() : end;
  }
  std::vector<Pair> out;
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    Pair p{Pair::Text, std::atoi(std::string(lines[k]).c_str()), std::string(lines[k + 1])};
    const int c = p.code;
    if ((c >= 10 && c < 60) || (c >= 110 && c < 150) || (c >= 210 && c < 240)) {
      double v;
      if (TryStrToFloat(p.text, v) && FormatFixed(v, 6) == p.text) p = {Pair::Real, c, "", 0, v};
    } else if ((c >= 60 && c < 100) || (c >= 170 && c < 180) || (c >= 270 && c < 290)) {
      if (!p.text.empty() && std::to_string(std::atoll(p.text.c_str())) == p.text)
        p = {Pair::Int, c, "", std::atoll(p.text.c_str()), 0};
    }
    out.push_back(p);
  }
  return out;
}

struct FprintfInput {
  std::string pieces[3];
  std::vector<Pair> layers, entities;
};

const FprintfInput& Input() {
  static const FprintfInput in = [] {
    FprintfInput in;
    const std::string& all = Reference();
    for (int i = 0; i < 3; ++i)
      ReadWholeFile(PathJoin(Window().dir.path(), "a0" + std::to_string(i + 1) + ".lib"), in.pieces[i]);
    const size_t layersAt = in.pieces[0].size();
    const size_t a02At = all.find("\r\n" + in.pieces[1], layersAt);
    const size_t entitiesAt = a02At + 2 + in.pieces[1].size();
    const size_t a03At = all.size() - in.pieces[2].size() - 2;
    in.layers = Pairs(std::string_view(all).substr(layersAt, a02At - layersAt));
    in.entities = Pairs(std::string_view(all).substr(entitiesAt, a03At - entitiesAt));
    return in;
  }();
  return in;
}

void WritePairs(std::FILE* f, const std::vector<Pair>& pairs) {
  for (const Pair& p : pairs) {
    std::fprintf(f, "\r\n%3d", p.code);
    switch (p.kind) {
      case Pair::Text: std::fprintf(f, "\r\n%s", p.text.c_str()); break;
      case Pair::Int: std::fprintf(f, "\r\n%lld", p.i); break;
      case Pair::Real: std::fprintf(f, "\r\n%f", p.r); break;
    }
  }
}

void FprintfWrite(const std::string& path) {
  const FprintfInput& in = Input();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(in.pieces[0].data(), 1, in.pieces[0].size(), f);
  WritePairs(f, in.layers);
  std::fputs("\r\n", f);
  std::fwrite(in.pieces[1].data(), 1, in.pieces[1].size(), f);
  WritePairs(f, in.entities);
  std::fputs("\r\n", f);
  std::fwrite(in.pieces[2].data(), 1, in.pieces[2].size(), f);
  std::fclose(f);
}

double SecondsPer(void (*run)(), int rounds) {
  run();
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) run();
  return std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
}

double FprintfSeconds() {
  static const double s = SecondsPer([] { FprintfWrite(Window().dir.File("fprintf.dxf")); }, 5);
  return s;
}

double EzdxfSeconds() {
  static const double s = [] {
    FullWindow& w = Window();
    Reference();
    std::string out;
    test::RunTool("/usr/bin/python3 " QV_BENCH_DIR "/ezdxf_write.py " + w.output + " " +
                      w.dir.File("ezdxf.dxf"),
                  out);
    const size_t at = out.find("seconds ");
    return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + 8);
  }();
  return s;
}

// The counters of a run against the references.
void Compare(benchmark::State& state, double seconds) {
  const double per = seconds / static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(Reference().size()) / 1e6;
  state.counters["vs_fprintf"] = FprintfSeconds() / per;
  state.counters["vs_ezdxf"] = EzdxfSeconds() / per;
  state.counters["ezdxf_s"] = EzdxfSeconds();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Reference().size()));
}

void BM_DrawingDxfCommand(benchmark::State& state) {
  FullWindow& w = Window();
  Reference();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    w.Export();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  if (!w.host.messages.empty()) state.SkipWithError(w.host.messages[0].text.c_str());
  Compare(state, total);
}
BENCHMARK(BM_DrawingDxfCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawingDxfNoFlush(benchmark::State& state) {
  FullWindow& w = Window();
  Reference();
  AppState& s = w.form.st();
  const std::string path = w.dir.File("noflush.dxf");
  double total = 0;
  size_t size = 0;
  for (auto _ : state) {
    s.dxf.DxfHandleCounter = 6000;  // the handles of the reference, so the same bytes
    const auto t0 = Clock::now();
    DrawingExportInputs in;
    std::string fault;
    if (!ReadDrawingExportInputs(w.form, in, fault)) state.SkipWithError(fault.c_str());
    s.dxf.DxfOutputScale = in.scale;
    OutputSink sink;
    sink.Buffer().reserve(Reference().size());  // the file's bytes, without regrowing
    DxfWriter dxf(sink, s.dxf, s.map);
    WriteDrawingDxf(dxf, in.pieces, s.map, DrawingSymbolOptions(w.form), in.extras,
                    [&w] { w.form.ProcessMessages(); });
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(sink.Buffer().data(), 1, sink.Buffer().size(), f);
    std::fclose(f);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    size = sink.Buffer().size();
  }
  if (size != Reference().size()) state.SkipWithError("not the command's bytes");
  Compare(state, total);
}
BENCHMARK(BM_DrawingDxfNoFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawingDxfFprintf(benchmark::State& state) {
  const std::string path = Window().dir.File("fprintf.dxf");
  FprintfWrite(path);
  std::string check;
  ReadWholeFile(path, check);
  if (check != Reference()) state.SkipWithError("the fprintf writer's bytes differ");
  for (auto _ : state) FprintfWrite(path);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Reference().size()));
}
BENCHMARK(BM_DrawingDxfFprintf)->Unit(benchmark::kMillisecond);

void WritePairs(DxfWriter& w, const std::vector<Pair>& pairs) {
  for (const Pair& p : pairs) {
    switch (p.kind) {
      case Pair::Text: w.Str(p.code, p.text); break;
      case Pair::Int: w.Int(p.code, p.i); break;
      case Pair::Real: w.Real(p.code, p.r); break;
    }
  }
}

void BM_DrawingDxfReplay(benchmark::State& state) {
  const FprintfInput& in = Input();
  const std::string path = Window().dir.File("replay.dxf");
  DxfContext ctx;
  double total = 0;
  size_t size = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    OutputSink sink;
    DxfWriter w(sink, ctx);
    w.Raw(in.pieces[0]);
    WritePairs(w, in.layers);
    w.Raw("\r\n");
    w.Raw(in.pieces[1]);
    WritePairs(w, in.entities);
    w.Raw("\r\n");
    w.Raw(in.pieces[2]);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(sink.Buffer().data(), 1, sink.Buffer().size(), f);
    std::fclose(f);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    size = sink.Buffer().size();
  }
  if (size != Reference().size()) state.SkipWithError("not the same bytes");
  Compare(state, total);
}
BENCHMARK(BM_DrawingDxfReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text dump of the same project: the records in memory, then the file.
void BM_DrawingDump(benchmark::State& state) {
  FullWindow& w = Window();
  const std::string path = w.dir.File("dump.txt");
  size_t size = 0;
  for (auto _ : state) {
    std::string text;
    AppendDrawingDump(text, w.form.st().map, w.form.st().symbols, {});
    ReplaceFile(path, text);
    size = text.size();
  }
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_DrawingDump)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
