// The text console on Windows hosts: the console API for the screen.
#include <windows.h>

#include "channels/system_console.h"

namespace fdfcut {

bool standardOutputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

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

}  // namespace fdfcut
