// Running the program on Windows hosts: CreateProcessW with a pipe for
// standard input and a file for standard output, and a console of the
// test's own to carry the break key.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Ends the test binary, saying what failed and the system's number for it.
[[noreturn]] void abortSaying(const char* what) {
  std::fprintf(stderr, "runProgram: %s (Windows error %lu)\n", what, GetLastError());
  std::abort();
}

// What a program that Ctrl-C ended exits with.
constexpr DWORD BROKEN_EXIT_CODE = 0xC000013A;

// The key reaches every process on the console; the test stays.
BOOL WINAPI keepTesting(DWORD) { return TRUE; }

// The break key needs a console that the program shares; a console that
// outlives the test keeps a window of its own open for a while.
struct SharedConsole {
  SharedConsole() {
    FreeConsole();
    AllocConsole();
    SetConsoleCtrlHandler(keepTesting, TRUE);
  }
  ~SharedConsole() {
    SetConsoleCtrlHandler(keepTesting, FALSE);
    FreeConsole();
  }
};

HANDLE inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

bool makeFifo(const std::string&) { return false; }
bool makeSocket(const std::string&) { return false; }
std::function<std::string()> readFifoMeanwhile(const std::string&) {
  return [] { return std::string(); };
}

const HostFacts HOST = {
    .notFound = ERROR_FILE_NOT_FOUND,
    .directoryAsInput = ERROR_ACCESS_DENIED,
    .directoryAsPiece = ERROR_ACCESS_DENIED,
    .inUse = ERROR_SHARING_VIOLATION,
    .accessDenied = ERROR_ACCESS_DENIED,
    .diskFull = ERROR_DISK_FULL,
    .fileTooLarge = 0,
    .badHandle = ERROR_INVALID_HANDLE,
    .killedByBreak = static_cast<int>(BROKEN_EXIT_CODE),
    .notAFile = ERROR_BAD_FILE_TYPE,
    .ioError = ERROR_READ_FAULT,
    .signals = false,
    .breakSignal = 0,
    .termSignal = 0,
    .hangUpSignal = 0,
    .quitSignal = 0,
    .fullDevice = nullptr,
    .unreadableFile = nullptr,
    // Seen under Wine: about one run in a hundred, a Ctrl-C event sent while
    // the program starts never reaches its handler, and the program waits on.
    .breakReachesStartingPrograms = false,
    .fifos = false,
    .nonBlockingPipes = false,
    .codePages = true,
    .utf16Names = true,
    .faultShim = nullptr,
    .helpSwitch = "/?",
    .fileSizeLimits = false,
    .symlinks = false,
    .folderRights = false,
    .caseSensitiveNames = false,
};

const char* cannotRunAsAnotherUser() { return nullptr; }

bool consoleInCodePage(unsigned page) {
  SharedConsole console;
  return SetConsoleCP(page) != 0;
}

void sendStandardOutputToStandardError() {
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
}

RunOutcome runProgram(const fs::path& directory, const RunSetup& setup) {
  Clock::time_point started = Clock::now();
  bool breaks = setup.breakAfterMs >= 0 || setup.breakDelayUs >= 0;
  std::optional<SharedConsole> console;
  if (breaks || setup.ignoreBreak || setup.consoleCodePage != 0) console.emplace();
  if (setup.consoleCodePage != 0) SetConsoleCP(setup.consoleCodePage);

  static unsigned runs = 0;
  fs::path transcriptPath =
      fs::temp_directory_path() /
      ("fdfcut-out-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs));
  HANDLE out = CreateFileW(transcriptPath.wstring().c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  fs::path errorsPath = transcriptPath.string() + "-err";
  HANDLE err = CreateFileW(errorsPath.wstring().c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE inputRead, inputWrite;
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE ||
      !CreatePipe(&inputRead, &inputWrite, nullptr, 0))
    abortSaying("cannot make the transcript files or the input pipe");
  HANDLE childOut = out;
  if (setup.stdoutPath != nullptr) {
    childOut = CreateFileA(setup.stdoutPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (childOut == INVALID_HANDLE_VALUE) abortSaying("cannot open the given standard output");
  }

  HANDLE childIn = inputRead;
  if (setup.stdinPath != nullptr) {
    childIn = CreateFileA(setup.stdinPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (childIn == INVALID_HANDLE_VALUE) abortSaying("cannot open the given standard input");
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = setup.closeStdin ? nullptr : inheritable(childIn);
  startup.hStdOutput = setup.closeStdout ? nullptr : inheritable(childOut);
  startup.hStdError = setup.closeStderr ? nullptr : inheritable(err);
  std::wstring program = utf8Path(FDFCUT_PROGRAM).wstring();
  // Arguments in quotes; the tests' own have no quote or trailing backslash.
  std::wstring commandLine = L"\"" + program + L"\"";
  for (const std::string& argument : setup.arguments)
    commandLine += L" \"" + utf8Path(argument).wstring() + L"\"";
  PROCESS_INFORMATION child;
  // The ignore that a child inherits, as from a parent started with Ctrl-C
  // ignored.
  if (setup.ignoreBreak) SetConsoleCtrlHandler(nullptr, TRUE);
  BOOL created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, directory.wstring().c_str(), &startup, &child);
  if (setup.ignoreBreak) SetConsoleCtrlHandler(nullptr, FALSE);
  if (!created) abortSaying("cannot start the program");
  CloseHandle(child.hThread);
  CloseHandle(inputRead);
  if (childOut != out) CloseHandle(childOut);

  std::thread feeder([&] {
    feedTyped(setup, [&](const char* from, std::size_t count) {
      DWORD went = 0;
      if (!WriteFile(inputWrite, from, static_cast<DWORD>(count), &went, nullptr))
        return std::size_t{0};
      return static_cast<std::size_t>(went);
    });
  });
  RunOutcome outcome;
  Clock::time_point broken;
  if (setup.breakDelayUs >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(setup.breakDelayUs));
  } else if (setup.breakAfterMs >= 0) {
    for (int tries = 0; tries < 1000 && !showsQuestion(transcriptPath); ++tries) Sleep(5);
    Sleep(static_cast<DWORD>(setup.breakAfterMs));
  }
  if (breaks) {
    broken = Clock::now();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }

  auto awaitStatus = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        started + std::chrono::milliseconds(setup.timeoutMs) - Clock::now());
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(std::max<long long>(
                                                left.count(), 0))) != WAIT_OBJECT_0) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, INFINITE);
      return HUNG;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
  };
  // As on the other hosts: standard input closes after the break, unless it
  // is held until the end. The key reaches the program through a thread that
  // the console starts in it, some time after the call: until then, an end
  // of input would be taken for the end of the run.
  if (breaks && !setup.holdStdin) WaitForSingleObject(child.hProcess, 1000);
  if (setup.holdStdin) outcome.status = awaitStatus();
  if (setup.holdStdin)
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  feeder.join();
  CloseHandle(inputWrite);
  if (!setup.holdStdin) outcome.status = awaitStatus();
  if (!setup.holdStdin)
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (breaks)
    outcome.secondsAfterBreak = std::chrono::duration<double>(Clock::now() - broken).count();
  CloseHandle(child.hProcess);
  CloseHandle(out);
  CloseHandle(err);
  outcome.transcript = readFile(transcriptPath);
  outcome.errors = readFile(errorsPath);
  fs::remove(transcriptPath);
  fs::remove(errorsPath);
  return outcome;
}
