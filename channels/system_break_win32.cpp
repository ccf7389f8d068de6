// The break key, and the console's close, logoff and shutdown, on Windows
// hosts. The console calls the control handler on a thread of its own;
// that thread ends the process itself, so no wait of the main thread has
// to be cut short.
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

// Held by the main thread while it creates a piece, so that the handler
// finds the piece either not made or known.
SRWLOCK pieceLock = SRWLOCK_INIT;

// The status of a process that the console's close, a logoff or a
// shutdown ended.
constexpr UINT CLOSED_STATUS = 0xC000013A;

void writeTo(DWORD which, const char* text, std::size_t length) {
  DWORD went;
  WriteFile(GetStdHandle(which), text, static_cast<DWORD>(length), &went, nullptr);
}

// The piece being written goes: its bytes are all still in the input. The
// file was created to be shared for deletion, so it goes once the process
// ends and its handle with it.
void dropUnfinishedPiece() {
  AcquireSRWLockExclusive(&pieceLock);
  if (pieceOnDisk.load()) {
    wchar_t name[UNFINISHED_LINE_LIMIT];
    std::size_t length = 0;
    for (; unfinishedName[length] != '\0'; ++length)  // "pdfN.fdf": plain ASCII
      name[length] = static_cast<wchar_t>(static_cast<unsigned char>(unfinishedName[length]));
    name[length] = L'\0';
    if (DeleteFileW(name))
      writeTo(STD_ERROR_HANDLE, removedLine, removedLength);
    else if (GetLastError() != ERROR_FILE_NOT_FOUND)
      writeTo(STD_ERROR_HANDLE, unfinishedLine, unfinishedLength);
  }
  ReleaseSRWLockExclusive(&pieceLock);
}

BOOL WINAPI onBreak(DWORD event) {
  bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  bool ending =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!key && !ending) return FALSE;
  HANDLE bound = CreateThread(nullptr, 0, endWithinASecond, nullptr, 0, nullptr);
  if (bound != nullptr) CloseHandle(bound);
  if (ending) {
    dropUnfinishedPiece();
    TerminateProcess(GetCurrentProcess(), CLOSED_STATUS);
    return TRUE;
  }
  HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
  if (isConsole(keys)) FlushConsoleInputBuffer(keys);
  // The console's own line editing never shows ^C.
  for (std::string_view text : {breakEcho, breakLineEnd})
    writeTo(STD_OUTPUT_HANDLE, text.data(), text.size());
  dropUnfinishedPiece();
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

void holdInterruptions() { AcquireSRWLockExclusive(&pieceLock); }
void releaseInterruptions() { ReleaseSRWLockExclusive(&pieceLock); }

}  // namespace fdfcut
