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

  // A piece is formatted with its handles left open; once every piece
  // before it is formatted, its first handle is known and a worker numbers
  // it, so the calling thread only writes finished bytes in order.  (Into
  // a writer of a piece the handles stay open and are appended as they
  // are.)
  const bool number = out.NumbersHandles();
  struct Slot {
    std::unique_ptr<DxfPiece> piece;
    DxfContext ctx;
    std::string bytes;       // numbered
    int32_t first = 0;       // its first handle
    int32_t handles = 0;     // and how many it has
    bool formatted = false;  // piece and ctx are set
    bool done = false;       // ready to be appended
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
  size_t known = 0;         // pieces whose first handle is known
  int32_t nextHandle = out.ctx().DxfHandleCounter;
  bool stop = false;
  std::exception_ptr error;
  // At most this many pieces wait in memory ahead of the file.
  const size_t window = 8 * workers;
  const DxfContext start = out.ctx();
  // Buffers used again, so that their memory is not given back and
  // faulted in anew for every piece.
  std::vector<std::unique_ptr<DxfPiece>> spare;
  std::vector<std::string> spareBytes;

  // Under the lock: piece k failed.
  auto fail = [&](size_t k) {
    if (k < failedAt) {
      failedAt = k;
      error = std::current_exception();
    }
  };
  auto work = [&] {
    std::vector<size_t> toNumber;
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
          fail(k);
        }
        doneCv.notify_all();
        roomCv.notify_all();
        return;
      }
      bool wake = false;
      toNumber.clear();
      {
        std::lock_guard<std::mutex> l(m);
        slots[k].piece = std::move(piece);
        slots[k].ctx = std::move(c);
        slots[k].formatted = true;
        if (!number) {
          slots[k].done = true;
          wake = awaited == k;
        }
        // The pieces formatted in a row from the last one numbered learn
        // their first handles; this worker numbers them.
        while (number && known < count && slots[known].formatted) {
          slots[known].first = nextHandle;
          slots[known].handles = static_cast<int32_t>(slots[known].piece->handleAt.size());
          nextHandle += slots[known].handles;
          toNumber.push_back(known++);
        }
      }
      for (size_t j : toNumber) {
        std::string bytes;
        {
          std::lock_guard<std::mutex> l(m);
          if (!spareBytes.empty()) {
            bytes = std::move(spareBytes.back());
            spareBytes.pop_back();
          }
        }
        bool failed = false;
        try {
          DxfWriter::NumberPiece(*slots[j].piece, slots[j].first, bytes);
        } catch (...) {
          std::lock_guard<std::mutex> l(m);
          fail(j);
          failed = true;
        }
        std::lock_guard<std::mutex> l(m);
        if (!failed) {
          slots[j].bytes = std::move(bytes);
          slots[j].done = true;
        }
        slots[j].piece->bytes.Buffer().clear();
        slots[j].piece->handleAt.clear();
        spare.push_back(std::move(slots[j].piece));
        wake = wake || awaited == j || failed;
      }
      if (wake) doneCv.notify_all();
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
    Slot taken;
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
      taken = std::move(slots[k]);
    }
    if (number) {
      out.sink().WriteThrough(taken.bytes);
      out.ctx().DxfHandleCounter = taken.first + taken.handles;
    } else {
      out.Append(*taken.piece);
      taken.piece->bytes.Buffer().clear();
      taken.piece->handleAt.clear();
    }
    if (k + 1 == count) TakeContext(out, taken.ctx);
    bool wake;
    {
      std::lock_guard<std::mutex> l(m);
      appended = k + 1;
      if (number) {
        taken.bytes.clear();
        spareBytes.push_back(std::move(taken.bytes));
      } else {
        spare.push_back(std::move(taken.piece));
      }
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
