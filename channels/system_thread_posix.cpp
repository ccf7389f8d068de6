#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include "channels/system_thread.h"

namespace fdfcut {

namespace {

void (*threadRun)(void*) = nullptr;  // what the thread runs: the program starts one

void* begin(void* context) {
  threadRun(context);
  return nullptr;
}

}  // namespace

bool startThread(void (*run)(void* context), void* context) {
  threadRun = run;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // The new thread inherits the mask: every signal blocked there goes to
  // the main thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  bool made = pthread_create(&thread, &attributes, begin, context) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  return made;
}

// Those the program may run on, not those the machine has: taskset and
// containers give it fewer.
unsigned processorCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int count = CPU_COUNT(&allowed);
    return count > 1 ? static_cast<unsigned>(count) : 1;
  }
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 1 ? static_cast<unsigned>(count) : 1;
}

}  // namespace fdfcut
