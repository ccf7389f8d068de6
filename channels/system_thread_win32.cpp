#include <windows.h>

#include "channels/system_thread.h"

namespace fdfcut {

namespace {

void (*threadRun)(void*) = nullptr;  // what the thread runs: the program starts one

DWORD WINAPI begin(LPVOID context) {
  threadRun(context);
  return 0;
}

}  // namespace

// A console's control events come on threads the system makes for them,
// so a thread of the program's own takes none.
bool startThread(void (*run)(void* context), void* context) {
  threadRun = run;
  HANDLE thread = CreateThread(nullptr, 0, begin, context, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

unsigned processorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 1 ? info.dwNumberOfProcessors : 1;
}

}  // namespace fdfcut
