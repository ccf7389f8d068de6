// Files on Windows hosts, through handles and the Win32 calls alone: the C
// runtime's text mode would turn every LF written into CR LF.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "channels/system_break.h"
#include "channels/system_file.h"
#include "channels/system_text_win32.h"

namespace fdfcut {

namespace {

HANDLE asHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The number of the call that just failed.
int failure() { return static_cast<int>(GetLastError()); }

// `bytes` decoded with `codePage`; false where they are not text in it.
bool decodes(const std::string& bytes, UINT codePage, std::wstring& wide) {
  if (bytes.empty()) {
    wide.clear();
    return true;
  }
  int count = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
  if (length == 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), count, wide.data(),
                             length) == length;
}

// The names that `bytes` may stand for, most likely first. The console's
// typed line comes as UTF-8; bytes from a pipe or a file are UTF-8 when
// they are valid UTF-8, else what cmd's echo writes (the console's code
// page) when there is a console, else the ANSI code page.
std::vector<std::wstring> candidateNames(const std::string& bytes) {
  std::vector<std::wstring> names;
  UINT pages[] = {CP_UTF8, GetConsoleCP(), GetACP()};  // GetConsoleCP: 0 without a console
  for (UINT page : pages) {
    std::wstring wide;
    if (page == 0 || !decodes(bytes, page, wide)) continue;
    if (std::find(names.begin(), names.end(), wide) == names.end()) names.push_back(wide);
  }
  return names;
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
              (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow,
              GetFileType(handle) == FILE_TYPE_DISK, 0};
  // A standard input that is a file may have been read before it was
  // opened (the typed name's line): its offsets start where it stands.
  LARGE_INTEGER at;
  if (identity.regular && SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT) &&
      at.QuadPart > 0)
    identity.origin = static_cast<std::uint64_t>(at.QuadPart);
  return 0;
}

}  // namespace

const int NAME_TOO_LONG_NUMBER = ERROR_FILENAME_EXCED_RANGE;
const int BAD_NAME_NUMBER = ERROR_INVALID_NAME;

FailureCause failureCause(int number, const std::string& name) {
  switch (number) {
    case ERROR_ACCESS_DENIED: {
      // Windows refuses a folder opened as a file as it refuses a right.
      for (const std::wstring& wide : candidateNames(name)) {
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
          return FailureCause::FolderInTheWay;
      }
      return FailureCause::AccessDenied;
    }
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailureCause::DiskFull;
    case ERROR_WRITE_PROTECT:
      return FailureCause::ReadOnlyDisk;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FailureCause::FileInUse;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FailureCause::NotFound;
    case ERROR_FILENAME_EXCED_RANGE:
      return FailureCause::NameTooLong;
    case ERROR_FILE_TOO_LARGE:
      return FailureCause::FileTooLarge;
    case ERROR_BAD_FILE_TYPE:
      return FailureCause::NotAFile;
    default:
      return FailureCause::Other;
  }
}

FileHandle standardInputHandle() {
  return reinterpret_cast<FileHandle>(GetStdHandle(STD_INPUT_HANDLE));
}

FileHandle standardOutputHandle() {
  return reinterpret_cast<FileHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

FileHandle standardErrorHandle() {
  return reinterpret_cast<FileHandle>(GetStdHandle(STD_ERROR_HANDLE));
}

bool fileExists(const std::string& name) {
  std::vector<std::wstring> names = candidateNames(name);
  return !names.empty() && GetFileAttributesW(names.front().c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool namesFile(const std::string& name, const FileIdentity& identity) {
  std::vector<std::wstring> names = candidateNames(name);
  if (!identity.known || names.empty()) return false;
  // Opened for no access at all, which the input's sharing allows.
  HANDLE opened =
      CreateFileW(names.front().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  FileIdentity found;
  describe(opened, found);
  CloseHandle(opened);
  return found.known && found.volume == identity.volume && found.file == identity.file;
}

int setFileLength(FileHandle handle, std::uint64_t length) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return failure();
  return 0;
}

int removeFile(const std::string& name) {
  std::vector<std::wstring> names = candidateNames(name);
  if (names.empty()) return ERROR_NO_UNICODE_TRANSLATION;
  return DeleteFileW(names.front().c_str()) ? 0 : failure();
}

// Either slash, and a drive's colon (C:FORMS.TXT is FORMS.TXT in C:'s
// current folder).
std::size_t folderPartLength(std::string_view path) {
  std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

int changeDirectory(const std::string& folder) {
  int number = ERROR_NO_UNICODE_TRANSLATION;
  for (const std::wstring& wide : candidateNames(folder)) {
    if (SetCurrentDirectoryW(wide.c_str())) return 0;
    if (number == ERROR_NO_UNICODE_TRANSLATION) number = static_cast<int>(GetLastError());
  }
  return number;
}

// No dialog box for a drive that is not ready: a refusal is a number.
void startFileServices() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

int identifyFile(FileHandle handle, FileIdentity& identity) {
  return describe(asHandle(handle), identity);
}

int openExistingFile(const std::string& name, FileHandle& handle, FileIdentity& identity) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  int number = ERROR_NO_UNICODE_TRANSLATION;  // for a name that decodes under none
  bool first = true;
  for (const std::wstring& wide : candidateNames(name)) {
    // Others may read the file while it is cut, but not write it: a piece
    // that names the input, by any name, gets the sharing violation.
    opened = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened != INVALID_HANDLE_VALUE) break;
    // The first reading's number is the one to report; another reading is
    // tried only where the name does not exist.
    DWORD refusal = GetLastError();
    if (first) number = static_cast<int>(refusal);
    first = false;
    if (refusal != ERROR_FILE_NOT_FOUND && refusal != ERROR_PATH_NOT_FOUND &&
        refusal != ERROR_INVALID_NAME)
      break;
  }
  if (opened == INVALID_HANDLE_VALUE) return number;
  number = describe(opened, identity);
  if (number != 0) {
    CloseHandle(opened);
    return number;
  }
  handle = reinterpret_cast<FileHandle>(opened);
  return 0;
}

int createOrEmptyFile(const std::string& name, const FileIdentity& fileBeingRead,
                      FileHandle& handle) {
  std::vector<std::wstring> names = candidateNames(name);
  if (names.empty()) return ERROR_NO_UNICODE_TRANSLATION;
  const std::wstring& wide = names.front();
  HANDLE opened = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<FileHandle>(opened);
    return 0;
  }
  if (GetLastError() != ERROR_FILE_EXISTS) return failure();
  // OPEN_ALWAYS: a file removed meanwhile is simply created.
  opened = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return failure();
  FileIdentity identity;
  describe(opened, identity);
  int number = 0;
  if (fileBeingRead.known && identity.known && identity.volume == fileBeingRead.volume &&
      identity.file == fileBeingRead.file)
    number = ERROR_SHARING_VIOLATION;
  // A device (a reserved name's, a pipe's) would be waited on or would keep
  // nothing of the piece.
  else if (GetFileType(opened) != FILE_TYPE_DISK)
    number = ERROR_BAD_FILE_TYPE;
  else if (!SetEndOfFile(opened))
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

int readAt(FileHandle handle, std::uint64_t offset, char* to, std::size_t count, std::size_t& got) {
  got = 0;
  HANDLE file = asHandle(handle);
  // A read at an offset moves a synchronous handle's position: it is put back.
  LARGE_INTEGER none{}, position{};
  if (!SetFilePointerEx(file, none, &position, FILE_CURRENT)) return failure();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD asked = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD read = 0;
  bool done = ReadFile(file, to, asked, &read, &at) || GetLastError() == ERROR_HANDLE_EOF;
  int number = done ? 0 : failure();
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && number == 0) number = failure();
  got = read;
  return number;
}

// readAt moves the handle's position and puts it back, which a read on
// another thread would see in between.
bool readsAtOffsetAlongside() { return false; }

namespace {

int writeAllHeld(FileHandle handle, const char* first, std::size_t firstCount, const char* second,
                 std::size_t secondCount, std::size_t& written) {
  written = 0;
  // A console shows bytes in its code page: the program's UTF-8 goes to it
  // in UTF-16, so that a name shows in its own characters whatever the page.
  if (isConsole(asHandle(handle))) {
    std::wstring wide;
    for (auto [from, count] : {std::pair{first, firstCount}, std::pair{second, secondCount}}) {
      if (count == 0) continue;
      int length = MultiByteToWideChar(CP_UTF8, 0, from, static_cast<int>(count), nullptr, 0);
      std::size_t at = wide.size();
      wide.resize(at + static_cast<std::size_t>(length));
      MultiByteToWideChar(CP_UTF8, 0, from, static_cast<int>(count), wide.data() + at, length);
    }
    for (std::size_t done = 0; done < wide.size();) {
      DWORD went = 0;
      if (!WriteConsoleW(asHandle(handle), wide.data() + done,
                         static_cast<DWORD>(wide.size() - done), &went, nullptr))
        return failure();
      if (went == 0) return 0;
      done += went;
    }
    written = firstCount + secondCount;
    return 0;
  }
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

}  // namespace

int writeAll(FileHandle handle, const char* first, std::size_t firstCount, const char* second,
             std::size_t secondCount, std::size_t& written) {
  // After a break in a window of the program's own, the handler holds the
  // interruptions for good: the main thread writes nothing more.
  holdInterruptions();
  int number = writeAllHeld(handle, first, firstCount, second, secondCount, written);
  releaseInterruptions();
  return number;
}

int closeFile(FileHandle handle) {
  if (!CloseHandle(asHandle(handle))) return static_cast<int>(GetLastError());
  return 0;
}

}  // namespace fdfcut
