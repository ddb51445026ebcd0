#include "core/dxf_pieces.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

namespace {

constexpr size_t kUnset = static_cast<size_t>(-1);
std::atomic<size_t> g_workers{kUnset};

// A writer on `sink` with `ctx`, reading the layers as `like` does.
DxfWriter WriterLike(const DxfWriter& like, OutputSink& sink, DxfContext& ctx) {
  DxfWriter w = like.map() ? DxfWriter(sink, ctx, *like.map()) : DxfWriter(sink, ctx);
  w.SetLayerNames(like.layerNames());
  return w;
}

// out's context becomes `last`, keeping out's handle counter.
void TakeContext(DxfWriter& out, const DxfContext& last) {
  const int32_t handles = out.ctx().DxfHandleCounter;
  out.ctx() = last;
  out.ctx().DxfHandleCounter = handles;
}

void FormatInOrder(DxfWriter& out, size_t count,
                   const std::function<void(DxfWriter&, size_t)>& format,
                   const std::function<void()>& progress) {
  const DxfContext start = out.ctx();
  DxfContext c = start;
  for (size_t k = 0; k < count; ++k) {
    c = start;
    c.DxfHandleCounter = out.ctx().DxfHandleCounter;
    DxfWriter w = WriterLike(out, out.sink(), c);
    format(w, k);
    out.ctx().DxfHandleCounter = c.DxfHandleCounter;
    if (progress) progress();
  }
  if (count > 0) TakeContext(out, c);
}

}  // namespace

size_t DxfPieceWorkers() {
  const size_t set = g_workers.load();
  if (set != kUnset) return set;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw <= 1 ? 0 : std::min<size_t>(hw, 8);
}

void SetDxfPieceWorkers(size_t workers) { g_workers.store(workers); }

void WriteDxfPieces(DxfWriter& out, size_t count,
                    const std::function<void(DxfWriter&, size_t)>& format,
                    const std::function<void()>& progress) {
  const size_t workers = std::min(DxfPieceWorkers(), count);
  if (workers == 0 || count <= 1) return FormatInOrder(out, count, format, progress);

  struct Slot {
    std::unique_ptr<DxfPiece> piece;
    DxfContext ctx;
    bool done = false;
  };
  std::vector<Slot> slots(count);
  std::mutex m;
  // Each side is woken only when the other has something for it, and only
  // while it waits: waking a thread costs the waker a system call.
  std::condition_variable doneCv, roomCv;
  size_t next = 0, appended = 0;
  size_t failedAt = count;  // the first piece that threw
  size_t roomWaiters = 0;   // workers waiting for room in the window
  size_t awaited = count;   // the piece the calling thread waits for
  bool stop = false;
  std::exception_ptr error;
  // At most this many pieces wait in memory ahead of the file.
  const size_t window = 8 * workers;
  const DxfContext start = out.ctx();
  // Buffers of appended pieces, used again so their memory is not given
  // back and faulted in anew for every piece.
  std::vector<std::unique_ptr<DxfPiece>> spare;

  auto work = [&] {
    for (;;) {
      size_t k;
      std::unique_ptr<DxfPiece> piece;
      {
        std::unique_lock<std::mutex> l(m);
        ++roomWaiters;
        roomCv.wait(l, [&] { return stop || next >= failedAt || next < appended + window; });
        --roomWaiters;
        if (stop || next >= failedAt) return;
        k = next++;
        if (!spare.empty()) {
          piece = std::move(spare.back());
          spare.pop_back();
        }
      }
      if (!piece) piece = std::make_unique<DxfPiece>();
      DxfContext c = start;
      try {
        DxfWriter w(*piece, c, out.map());
        w.SetLayerNames(out.layerNames());
        format(w, k);
      } catch (...) {
        {
          std::lock_guard<std::mutex> l(m);
          if (k < failedAt) {
            failedAt = k;
            error = std::current_exception();
          }
        }
        doneCv.notify_all();
        roomCv.notify_all();
        return;
      }
      bool wake;
      {
        std::lock_guard<std::mutex> l(m);
        slots[k].piece = std::move(piece);
        slots[k].ctx = std::move(c);
        slots[k].done = true;
        wake = awaited == k;
      }
      if (wake) doneCv.notify_one();
    }
  };

  // Stops and joins the workers however the calling thread leaves.
  struct Workers {
    std::vector<std::thread> threads;
    std::mutex& m;
    std::condition_variable& roomCv;
    bool& stop;
    ~Workers() {
      {
        std::lock_guard<std::mutex> l(m);
        stop = true;
      }
      roomCv.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } pool{{}, m, roomCv, stop};
  for (size_t i = 0; i < workers; ++i) pool.threads.emplace_back(work);

  for (size_t k = 0; k < count; ++k) {
    std::unique_ptr<DxfPiece> piece;
    DxfContext c;
    {
      std::unique_lock<std::mutex> l(m);
      // The pieces before a failed one are still appended.
      while (!slots[k].done && k < failedAt) {
        if (progress) {
          l.unlock();
          progress();
          l.lock();
          if (slots[k].done || k >= failedAt) break;
        }
        awaited = k;
        doneCv.wait_for(l, std::chrono::milliseconds(20));
        awaited = count;
      }
      if (!slots[k].done) break;
      piece = std::move(slots[k].piece);
      c = std::move(slots[k].ctx);
    }
    out.Append(*piece);
    piece->bytes.Buffer().clear();
    piece->handleAt.clear();
    if (k + 1 == count) TakeContext(out, c);
    bool wake;
    {
      std::lock_guard<std::mutex> l(m);
      appended = k + 1;
      spare.push_back(std::move(piece));
      // Workers that wait for room are woken together once half the
      // window is free, not one by one.
      wake = roomWaiters > 0 && appended + window - next >= window / 2;
    }
    if (wake) roomCv.notify_all();
    if (progress) progress();
  }
  {
    std::lock_guard<std::mutex> l(m);
    stop = true;
  }
  roomCv.notify_all();
  for (std::thread& t : pool.threads) t.join();
  pool.threads.clear();
  if (error) std::rethrow_exception(error);
}

}  // namespace qv
