// The break key, and the console's close, logoff and shutdown, on Windows
// hosts. The console calls the control handler on a thread of its own;
// that thread ends the process itself, so no wait of the main thread has
// to be cut short.
#include <windows.h>

#include <atomic>

#include "channels/break_report.h"
#include "channels/system_break.h"
#include "channels/system_console.h"
#include "channels/system_text_win32.h"

namespace fdfcut {

namespace {

// What the handler must reach.
std::string_view breakEcho;
std::string_view breakLineEnd;
std::string_view ownWindowPrompt;
HANDLE mainThread = nullptr;  // its console read is cut short while a window of its own waits
std::atomic<bool> breaking{false};
std::atomic<bool> windowWaits{false};  // holdWindowOnBreak

// Held by the main thread while it creates a piece, so that the handler
// finds the piece either not made or known, and while it writes; once a
// handler takes it, it is never let go, so that the main thread makes no
// piece and writes nothing after the break.
SRWLOCK pieceLock = SRWLOCK_INIT;

void writeTo(DWORD which, const char* text, std::size_t length) {
  DWORD went;
  WriteFile(GetStdHandle(which), text, static_cast<DWORD>(length), &went, nullptr);
}

// What the removal of the piece under way has to say, once the echo is out
// (or a second after the key, if the echo cannot go).
std::atomic<const char*> pieceLine{nullptr};
std::atomic<std::size_t> pieceLineLength{0};
std::atomic<bool> pieceLineSaid{false};

void sayPieceLine() {
  const char* line = pieceLine.load();
  if (line == nullptr || pieceLineSaid.exchange(true)) return;
  writeTo(STD_ERROR_HANDLE, line, pieceLineLength.load());
}

// The standard output may not take the ^C (a pipe that nobody reads): the
// process ends a second after the key all the same, and says what became
// of the piece first.
DWORD WINAPI endWithinASecond(void*) {
  Sleep(1000);
  sayPieceLine();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(breakStatus.load()));
  return 0;
}

// The status of a process that the console's close, a logoff or a
// shutdown ended.
constexpr UINT CLOSED_STATUS = 0xC000013A;

// The piece being written goes at once, before anything that can block is
// written: its bytes are all still in the input. The file was created to
// be shared for deletion, so it goes once the process ends and its handle
// with it. What to say of it waits for sayPieceLine.
// REQUIRES: pieceLock is held, for good.
void removeHeldPiece() {
  if (!pieceOnDisk.load() || pieceLine.load() != nullptr) return;
  wchar_t name[UNFINISHED_LINE_LIMIT];
  std::size_t length = 0;
  for (; unfinishedName[length] != '\0'; ++length)  // "pdfN.fdf": plain ASCII
    name[length] = static_cast<wchar_t>(static_cast<unsigned char>(unfinishedName[length]));
  name[length] = L'\0';
  if (DeleteFileW(name)) {
    pieceLineLength = removedLength.load();
    pieceLine = removedLine;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    pieceLineLength = unfinishedLength.load();
    pieceLine = unfinishedLine;
  }
}

// Whether the console showed the key itself, as Wine's does in a window
// of the program's own: the cells before the cursor already read `echo`.
bool consoleShowedEcho(std::string_view echo) {
  Sleep(50);  // the console echoes as it takes the key, before the handler runs on
  HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO about;
  if (!GetConsoleScreenBufferInfo(screen, &about) ||
      about.dwCursorPosition.X < static_cast<SHORT>(echo.size()))
    return false;
  char shown[8] = {};
  DWORD read = 0;
  COORD from = {static_cast<SHORT>(about.dwCursorPosition.X - echo.size()),
                about.dwCursorPosition.Y};
  return echo.size() <= sizeof shown &&
         ReadConsoleOutputCharacterA(screen, shown, static_cast<DWORD>(echo.size()), from, &read) &&
         std::string_view(shown, read) == echo;
}

DWORD WINAPI awaitKeyAndEnd(void*) {
  holdOwnWindow(ownWindowPrompt);
  TerminateProcess(GetCurrentProcess(), BREAK_STATUS);
  return 0;
}

// The break key in a window of the program's own, during the cut: the cut
// stops where it is, and its lines stay on the screen until a key, or a
// second break, closes the window. The wait has a thread of its own, so
// that the console can call the handler for that second break. The main
// thread is not suspended (a suspended thread may hold what the console
// needs to send the second break: Wine 10 then sends none); it stops at
// its next write or piece, which wait for pieceLock, held from here on.
void breakInOwnWindow(HANDLE keys) {
  AcquireSRWLockExclusive(&pieceLock);
  if (mainThread != nullptr) CancelSynchronousIo(mainThread);  // a console read would take the key
  removeHeldPiece();
  if (isConsole(keys)) FlushConsoleInputBuffer(keys);
  if (!consoleShowedEcho(breakEcho)) writeTo(STD_OUTPUT_HANDLE, breakEcho.data(), breakEcho.size());
  writeTo(STD_OUTPUT_HANDLE, breakLineEnd.data(), breakLineEnd.size());
  sayPieceLine();
  HANDLE waiting = CreateThread(nullptr, 0, awaitKeyAndEnd, nullptr, 0, nullptr);
  if (waiting == nullptr) TerminateProcess(GetCurrentProcess(), BREAK_STATUS);
  CloseHandle(waiting);
}

BOOL WINAPI onBreak(DWORD event) {
  bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  bool ending =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!key && !ending) return FALSE;
  // A second break while the window waits closes it.
  if (breaking.exchange(true)) TerminateProcess(GetCurrentProcess(), BREAK_STATUS);
  HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
  if (key && breakStatus.load() == BREAK_STATUS && windowWaits.load() && inOwnWindow()) {
    breakInOwnWindow(keys);
    return TRUE;
  }
  // The bound first: the main thread may be in a write that holds the lock.
  HANDLE bound = CreateThread(nullptr, 0, endWithinASecond, nullptr, 0, nullptr);
  if (bound != nullptr) CloseHandle(bound);
  AcquireSRWLockExclusive(&pieceLock);
  removeHeldPiece();
  if (ending) {
    sayPieceLine();
    TerminateProcess(GetCurrentProcess(), CLOSED_STATUS);
    return TRUE;
  }
  if (isConsole(keys)) FlushConsoleInputBuffer(keys);
  // The console's own line editing never shows ^C.
  for (std::string_view text : {breakEcho, breakLineEnd})
    writeTo(STD_OUTPUT_HANDLE, text.data(), text.size());
  sayPieceLine();
  // Not ExitProcess: it would wait for the main thread's calls to finish.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(breakStatus.load()));
  return TRUE;
}

}  // namespace

void startBreakWatch(std::string_view echo, std::string_view lineEnd, std::string_view prompt) {
  breakEcho = echo;
  breakLineEnd = lineEnd;
  ownWindowPrompt = prompt;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread,
                  THREAD_SUSPEND_RESUME | THREAD_TERMINATE, FALSE, 0);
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

void holdWindowOnBreak() { windowWaits = true; }

void holdInterruptions() { AcquireSRWLockExclusive(&pieceLock); }
void releaseInterruptions() { ReleaseSRWLockExclusive(&pieceLock); }

}  // namespace fdfcut
