// The text console on Windows hosts: the console API for the screen, and
// the break key through a console control handler.
#include <windows.h>

#include "channels/system_break_win32.h"
#include "channels/system_console.h"

namespace {

// Guarded by breakLock, so that no cancel reaches a wait begun after the
// key was taken.
bool breakNoted = false;
SRWLOCK breakLock = SRWLOCK_INIT;

HANDLE mainThread;

bool isConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

BOOL WINAPI onBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  AcquireSRWLockExclusive(&breakLock);
  breakNoted = true;
  ReleaseSRWLockExclusive(&breakLock);
  // A cancel finds no wait while the main thread computes, or has not yet
  // begun the wait it is about to begin: try again until it takes note.
  for (;;) {
    AcquireSRWLockExclusive(&breakLock);
    bool pending = breakNoted;
    if (pending) CancelSynchronousIo(mainThread);
    ReleaseSRWLockExclusive(&breakLock);
    if (!pending) return TRUE;
    Sleep(5);
  }
}

}  // namespace

bool takeNotedBreak() {
  AcquireSRWLockExclusive(&breakLock);
  bool pressed = breakNoted;
  breakNoted = false;
  ReleaseSRWLockExclusive(&breakLock);
  return pressed;
}

bool standardOutputIsTerminal() { return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

int clearTerminalScreen() {
  HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO about;
  if (!GetConsoleScreenBufferInfo(screen, &about)) return static_cast<int>(GetLastError());
  DWORD cells = static_cast<DWORD>(about.dwSize.X) * static_cast<DWORD>(about.dwSize.Y);
  COORD home = {0, 0};
  DWORD done;
  if (!FillConsoleOutputCharacterA(screen, ' ', cells, home, &done) ||
      !FillConsoleOutputAttribute(screen, about.wAttributes, cells, home, &done) ||
      !SetConsoleCursorPosition(screen, home))
    return static_cast<int>(GetLastError());
  return 0;
}

void startBreakWatch() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  // A program started with Ctrl-C ignored never hears of it: the handler is
  // not called, so the inherited ignore is kept.
  SetConsoleCtrlHandler(onBreak, TRUE);
}

bool takeBreakKey() { return takeNotedBreak(); }

void dropWaitingKeys() {
  HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
  if (isConsole(keys)) FlushConsoleInputBuffer(keys);
}

// The console's own line editing does not echo ^C.
bool terminalShowedBreak() { return false; }

// The console's own line editing serves: a console read in line mode gives
// the whole line once Enter is pressed.
bool lineEditorServes() { return false; }

int editTypedLine(std::string& line) {
  line.clear();
  return 0;
}
