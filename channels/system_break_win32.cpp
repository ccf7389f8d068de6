// The break key on Windows hosts. The console calls the control handler on
// a thread of its own; that thread ends the process itself, so no wait of
// the main thread has to be cut short.
#include <windows.h>

#include "channels/break_report.h"
#include "channels/system_break.h"
#include "channels/system_text_win32.h"

namespace fdfcut {

namespace {

// What the handler must reach.
std::string_view breakEcho;
std::string_view breakLineEnd;

// The standard output may not take the ^C (a pipe that nobody reads): the
// process ends a second after the key all the same.
DWORD WINAPI endWithinASecond(void*) {
  Sleep(1000);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(breakStatus.load()));
  return 0;
}

BOOL WINAPI onBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  HANDLE bound = CreateThread(nullptr, 0, endWithinASecond, nullptr, 0, nullptr);
  if (bound != nullptr) CloseHandle(bound);
  HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
  if (isConsole(keys)) FlushConsoleInputBuffer(keys);
  // The console's own line editing never shows ^C.
  DWORD went;
  for (std::string_view text : {breakEcho, breakLineEnd})
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &went,
              nullptr);
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), unfinishedLine, static_cast<DWORD>(unfinishedLength),
            &went, nullptr);
  // Not ExitProcess: it would wait for the main thread's calls to finish.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(breakStatus.load()));
  return TRUE;
}

}  // namespace

void startBreakWatch(std::string_view echo, std::string_view lineEnd) {
  breakEcho = echo;
  breakLineEnd = lineEnd;
  // A program started with Ctrl-C ignored never hears of it: the handler is
  // not called, so the inherited ignore is kept.
  SetConsoleCtrlHandler(onBreak, TRUE);
}

// The console's modes are never changed.
void claimTerminal() {}
void resumeRunningSettings() {}
void holdBreakKey() {}
void releaseBreakKey() {}
void restoreTerminalAsFound() {}

}  // namespace fdfcut
