// Files on Windows hosts, through handles and the Win32 calls alone: the C
// runtime's text mode would turn every LF written into CR LF.
#include <windows.h>

#include <string>

#include "channels/system_file.h"

namespace fdfcut {

namespace {

HANDLE asHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool isConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

// The number of the call that just failed.
int failure() { return static_cast<int>(GetLastError()); }

// The typed bytes as the name the system takes: decoded with the console's
// input code page when they were typed there, else with the ANSI one.
int wideName(const std::string& name, std::wstring& wide) {
  UINT codePage = isConsole(GetStdHandle(STD_INPUT_HANDLE)) ? GetConsoleCP() : CP_ACP;
  int length =
      MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (length == 0 && !name.empty()) return static_cast<int>(GetLastError());
  wide.assign(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  return 0;
}

int describe(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION about;
  // Pipes and the console have no such information: nothing to spare.
  if (!GetFileInformationByHandle(handle, &about)) {
    identity = {};
    return 0;
  }
  if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  identity = {true, about.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow};
  return 0;
}

}  // namespace

const int NAME_TOO_LONG_NUMBER = ERROR_FILENAME_EXCED_RANGE;
const int BAD_NAME_NUMBER = ERROR_INVALID_NAME;

FileHandle standardInputHandle() {
  return reinterpret_cast<FileHandle>(GetStdHandle(STD_INPUT_HANDLE));
}

FileHandle standardOutputHandle() {
  return reinterpret_cast<FileHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

// No dialog box for a drive that is not ready: a refusal is a number.
void startFileServices() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

int identifyFile(FileHandle handle, FileIdentity& identity) {
  return describe(asHandle(handle), identity);
}

int openExistingFile(const std::string& name, FileHandle& handle, FileIdentity& identity) {
  std::wstring wide;
  if (int number = wideName(name, wide); number != 0) return number;
  // Others may read the file while it is cut, but not write it: a piece
  // that names the input, by any name, gets the sharing violation.
  HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return failure();
  int number = describe(opened, identity);
  if (number != 0) {
    CloseHandle(opened);
    return number;
  }
  handle = reinterpret_cast<FileHandle>(opened);
  return 0;
}

int createOrEmptyFile(const std::string& name, const FileIdentity& spared, FileHandle& handle) {
  std::wstring wide;
  if (int number = wideName(name, wide); number != 0) return number;
  HANDLE opened = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<FileHandle>(opened);
    return 0;
  }
  if (GetLastError() != ERROR_FILE_EXISTS) return failure();
  // OPEN_ALWAYS: a file removed meanwhile is simply created.
  opened = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return failure();
  FileIdentity identity;
  describe(opened, identity);
  int number = 0;
  if (spared.known && identity.known && identity.volume == spared.volume &&
      identity.file == spared.file)
    number = ERROR_SHARING_VIOLATION;
  // Devices such as NUL are written to as they are.
  else if (GetFileType(opened) == FILE_TYPE_DISK && !SetEndOfFile(opened))
    number = failure();
  if (number != 0) {
    CloseHandle(opened);
    return number;
  }
  handle = reinterpret_cast<FileHandle>(opened);
  return 0;
}

int readSome(FileHandle handle, char* to, std::size_t count, std::size_t& got) {
  got = 0;
  DWORD asked = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  for (;;) {
    DWORD read = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadFile(asHandle(handle), to, asked, &read, nullptr)) {
      // The writer of a pipe has gone: that is the end of what it sent.
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
      return failure();
    }
    // Ctrl-C ends a console read as if the line were empty, and says so
    // only here. The break's handler is ending the process meanwhile (or
    // the key is ignored): the line is still to come.
    if (read == 0 && GetLastError() == ERROR_OPERATION_ABORTED) continue;
    got = read;
    return 0;
  }
}

int writeAll(FileHandle handle, const char* first, std::size_t firstCount, const char* second,
             std::size_t secondCount, std::size_t& written) {
  written = 0;
  const char* parts[2] = {first, second};
  std::size_t counts[2] = {firstCount, secondCount};
  for (int part = 0; part < 2; ++part) {
    for (std::size_t done = 0; done < counts[part];) {
      std::size_t left = counts[part] - done;
      DWORD asked = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD went = 0;
      if (!WriteFile(asHandle(handle), parts[part] + done, asked, &went, nullptr)) return failure();
      if (went == 0) return 0;  // takes no more and says nothing
      done += went;
      written += went;
    }
  }
  return 0;
}

int closeFile(FileHandle handle) {
  if (!CloseHandle(asHandle(handle))) return static_cast<int>(GetLastError());
  return 0;
}

}  // namespace fdfcut
