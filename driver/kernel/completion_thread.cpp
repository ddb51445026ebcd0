// The completion thread: work that a device finishes later (a transfer
// ending on the bus) runs here, one item after another, at DISPATCH_LEVEL,
// as completions do in a real system, so that a driver's completion paths
// race with the threads that send requests.
#include <condition_variable>
#include <deque>
#include <thread>

#include "kernel_internal.h"

namespace qvk {
namespace {

struct CompletionThread {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> work;
  bool busy = false;

  CompletionThread() { std::thread([this] { Run(); }).detach(); }

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      changed.wait(guard, [this] { return !work.empty(); });
      std::function<void()> item = std::move(work.front());
      work.pop_front();
      busy = true;
      guard.unlock();
      const KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
      item();
      KeLowerIrql(old);
      guard.lock();
      busy = false;
      changed.notify_all();
    }
  }
};

CompletionThread& Thread() {
  static CompletionThread* thread = new CompletionThread;
  return *thread;
}

}  // namespace

void RunOnCompletionThread(std::function<void()> work) {
  CompletionThread& t = Thread();
  std::lock_guard<std::mutex> guard(t.lock);
  t.work.push_back(std::move(work));
  t.changed.notify_all();
}

void WaitForCompletionThread() {
  CompletionThread& t = Thread();
  std::unique_lock<std::mutex> guard(t.lock);
  t.changed.wait(guard, [&t] { return t.work.empty() && !t.busy; });
}

}  // namespace qvk
