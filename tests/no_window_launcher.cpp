// Starts a program as a macro or a scheduled task may, with no console
// window (CREATE_NO_WINDOW), and waits up to 3 s for it: exits with its
// status, or 124 if it was still running then.
//   no_window_launcher PROGRAM ARGUMENT
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  std::wstring line = std::wstring(L"\"") + argv[1] + L"\" \"" + argv[2] + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started))
    return 3;
  CloseHandle(started.hThread);
  DWORD status = 124;
  if (WaitForSingleObject(started.hProcess, 3000) == WAIT_OBJECT_0)
    GetExitCodeProcess(started.hProcess, &status);
  else
    TerminateProcess(started.hProcess, 124);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}
