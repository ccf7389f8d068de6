#include "conversion/side_work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "channels/system_thread.h"

namespace fdfcut {

namespace {

struct Side {
  std::mutex lock;
  std::condition_variable changed;
  // The work handed over and not yet done: set and cleared under the lock,
  // read without it while the main thread looks for the end.
  std::atomic<SideCall> call{nullptr};
  void* work = nullptr;
};

// How long the main thread looks for the side's work to be done before it
// sleeps: a sleeping thread took 25 to 50 microseconds to wake (measured in
// a virtual machine), as long as the syntax of 256 KiB.
constexpr auto SPIN = std::chrono::microseconds(200);

// Made once and never destroyed: the thread waits on it until the process
// ends, after the last destructors have run.
Side* side = nullptr;
bool tried = false;

void serve(void* context) {
  auto* s = static_cast<Side*>(context);
  std::unique_lock<std::mutex> held(s->lock);
  for (;;) {
    s->changed.wait(held, [s] { return s->call.load() != nullptr; });
    SideCall call = s->call.load();
    void* work = s->work;
    held.unlock();
    call(work);
    held.lock();
    s->call.store(nullptr, std::memory_order_release);
    s->changed.notify_all();
  }
}

}  // namespace

bool besideRunsAlongside() {
  if (!tried) {
    tried = true;
    // With one processor the two would only take turns.
    if (processorCount() > 1) {
      side = new Side;
      if (!startThread(serve, side)) {
        delete side;
        side = nullptr;
      }
    }
  }
  return side != nullptr;
}

void startBeside(SideCall call, void* work) {
  if (!besideRunsAlongside()) return call(work);
  std::lock_guard<std::mutex> held(side->lock);
  side->work = work;
  side->call.store(call);
  side->changed.notify_all();
}

void waitBeside() {
  if (side == nullptr) return;
  // The side thread is most often about to finish.
  auto until = std::chrono::steady_clock::now() + SPIN;
  while (side->call.load(std::memory_order_acquire) != nullptr &&
         std::chrono::steady_clock::now() < until) {
  }
  std::unique_lock<std::mutex> held(side->lock);
  side->changed.wait(held, [] { return side->call.load() == nullptr; });
}

}  // namespace fdfcut
