// The text console on Windows hosts: the console API for the screen.
#include <windows.h>

#include "channels/system_console.h"
#include "channels/system_text_win32.h"

namespace fdfcut {

namespace {

// Shift, Ctrl, Alt and the lock keys come before the key they change (the
// Shift of a capital F): alone, they answer nothing.
bool isModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool standardInputIsTerminal() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }
bool namesMayComeInUtf16() { return true; }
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

bool inOwnWindow() {
  // Only this process on its console: nobody started it from a shell. And a
  // window to show it in: a console made with no window (a program that
  // starts this one hidden) has nobody to press a key.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && GetConsoleWindow() != nullptr;
}

char32_t holdOwnWindow(std::string_view prompt) {
  if (!inOwnWindow()) return NO_WINDOW;
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE keys = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (screen != INVALID_HANDLE_VALUE) {
    DWORD done;
    WriteFile(screen, prompt.data(), static_cast<DWORD>(prompt.size()), &done, nullptr);
  }
  char32_t key = 0;
  if (keys != INVALID_HANDLE_VALUE) {
    // Keys typed before the prompt showed do not close the window.
    FlushConsoleInputBuffer(keys);
    for (;;) {
      INPUT_RECORD event;
      DWORD got;
      if (!ReadConsoleInputW(keys, &event, 1, &got)) break;
      if (got == 1 && event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
          !isModifier(event.Event.KeyEvent.wVirtualKeyCode)) {
        key = event.Event.KeyEvent.uChar.UnicodeChar;
        break;
      }
    }
  }
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  if (keys != INVALID_HANDLE_VALUE) CloseHandle(keys);
  return key;
}

}  // namespace fdfcut
