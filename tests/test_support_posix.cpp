// Running the program on POSIX hosts: fork, a pipe for standard input, a
// file for standard output, and signals for the break key.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child until the deadline; kills it then.
int awaitStatus(pid_t child, Clock::time_point deadline) {
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return HUNG;
    }
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The loader splits LD_PRELOAD at spaces and colons: where the build's
// folder has any, the shim is reached through a link in a folder of the
// tests' own, removed when they end.
const char* preloadable(const char* shim) {
  if (std::strpbrk(shim, " :") == nullptr) return shim;
  static std::string link;
  static std::string folder = "/tmp/fdfcut-shim-XXXXXX";
  if (link.empty() && mkdtemp(folder.data()) != nullptr) {
    link = folder + "/fault_shim.so";
    if (symlink(shim, link.c_str()) != 0) link.clear();
    std::atexit([] {
      unlink(link.c_str());
      rmdir(folder.c_str());
    });
  }
  return link.empty() ? shim : link.c_str();
}

}  // namespace

bool makeFifo(const std::string& name) { return mkfifo(name.c_str(), 0600) == 0; }

std::function<std::string()> readFifoMeanwhile(const std::string& name) {
  int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK);
  return [reader] {
    std::string got;
    char block[4096];
    for (ssize_t n; reader >= 0 && (n = ::read(reader, block, sizeof block)) > 0;)
      got.append(block, static_cast<std::size_t>(n));
    if (reader >= 0) ::close(reader);
    return got;
  };
}

bool makeSocket(const std::string& name) {
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
  bool made =
      listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (listener >= 0) ::close(listener);  // the socket file stays
  return made;
}

const HostFacts HOST = {
    .notFound = ENOENT,
    .directoryAsInput = EISDIR,
    .directoryAsPiece = EISDIR,
    .inUse = EBUSY,
    .accessDenied = EACCES,
    .diskFull = ENOSPC,
    .fileTooLarge = EFBIG,
    .badHandle = EBADF,
    .killedByBreak = 128 + SIGINT,
    .notAFile = ENXIO,
    .ioError = EIO,
    .signals = true,
    .breakSignal = SIGINT,
    .termSignal = SIGTERM,
    .hangUpSignal = SIGHUP,
    .quitSignal = SIGQUIT,
    .fullDevice = "/dev/full",
    .unreadableFile = "/proc/self/mem",
    .breakReachesStartingPrograms = true,
    .fifos = true,
    .nonBlockingPipes = true,
    .codePages = false,
    .utf16Names = false,
    .faultShim = preloadable(FDFCUT_FAULT_SHIM),
    .helpSwitch = nullptr,
    .fileSizeLimits = true,
    .symlinks = true,
    .folderRights = true,
    .caseSensitiveNames = true,
};

bool consoleInCodePage(unsigned) { return false; }

void sendStandardOutputToStandardError() { dup2(STDERR_FILENO, STDOUT_FILENO); }

namespace {

// Whether a user other than the folder's owner may run programs from it:
// its file system allows it (a /tmp mounted noexec does not), and every
// folder on the way lets others pass.
bool othersMayRunFrom(const fs::path& folder) {
  struct statvfs mount;
  if (statvfs(folder.c_str(), &mount) != 0 || (mount.f_flag & ST_NOEXEC) != 0) return false;
  for (fs::path at = folder;; at = at.parent_path()) {
    struct stat about;
    if (stat(at.c_str(), &about) != 0 || (about.st_mode & S_IXOTH) == 0) return false;
    if (at == at.parent_path()) return true;
  }
}

// The program where any user may run it: the build folder may lie in a
// home that only its owner enters (/root). Empty where no folder serves.
std::string programForAnyUser() {
  struct Copy {
    std::string path;
    ~Copy() {
      if (!path.empty()) unlink(path.c_str());
    }
  };
  static const Copy copy = [] {
    for (const fs::path& folder :
         {fs::temp_directory_path(), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
      if (!othersMayRunFrom(folder)) continue;
      fs::path path = folder / ("fdfcut-any-user-" + std::to_string(getpid()));
      std::error_code failed;
      fs::copy_file(FDFCUT_PROGRAM, path, fs::copy_options::overwrite_existing, failed);
      if (failed) continue;
      fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
      return Copy{path.string()};
    }
    return Copy{};
  }();
  return copy.path;
}

}  // namespace

const char* cannotRunAsAnotherUser() {
  if (geteuid() != 0 || !programForAnyUser().empty()) return nullptr;
  return "no folder lets another user run the program: the temporary folders are mounted "
         "noexec or closed to others (set TMPDIR to one that is not)";
}

RunOutcome runProgram(const fs::path& directory, const RunSetup& setup) {
  Clock::time_point started = Clock::now();
  bool dropRights = setup.unprivileged && geteuid() == 0;
  std::string program = dropRights ? programForAnyUser() : FDFCUT_PROGRAM;
  // The transcript goes to a file beside the run's directory, so that the
  // directory holds only what the program made.
  std::string outPattern = (fs::temp_directory_path() / "fdfcut-out-XXXXXX").string();
  int out = mkstemp(outPattern.data());
  std::string errPattern = (fs::temp_directory_path() / "fdfcut-err-XXXXXX").string();
  int err = mkstemp(errPattern.data());
  int input[2];
  if (out < 0 || err < 0 || pipe(input) != 0) std::abort();
  // A pipe filled up to the brim, whose reader holds it and reads nothing.
  int full[2] = {-1, -1};
  if (setup.fullStdout) {
    if (pipe2(full, O_NONBLOCK) != 0) std::abort();
    // Filled to all but `stdoutRoom` bytes: what fills the last page of the
    // pipe's buffer last leaves that many for the program.
    long capacity = fcntl(full[1], F_GETPIPE_SZ);
    static const char block[4096] = {};
    long left = capacity - static_cast<long>(setup.stdoutRoom);
    while (left > 0) {
      ssize_t went = ::write(full[1], block, static_cast<std::size_t>(std::min(left, 4096L)));
      if (went <= 0) break;
      left -= went;
    }
    fcntl(full[1], F_SETFL, 0);
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    if (setup.stdinPath != nullptr) {
      int file = open(setup.stdinPath, O_RDONLY);
      if (file < 0) _exit(126);
      dup2(file, STDIN_FILENO);
      ::close(file);
    }
    if (setup.stdoutPath != nullptr) {
      int redirected = open(setup.stdoutPath, O_WRONLY);
      if (redirected < 0) _exit(126);
      dup2(redirected, out);
    }
    dup2(setup.fullStdout ? full[1] : out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    ::close(err);
    if (setup.nonBlockingStdin) fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
    for (const std::string& variable : setup.environment) putenv(strdup(variable.c_str()));
    ::close(input[0]);
    ::close(input[1]);
    ::close(out);
    if (setup.closeStdin) ::close(STDIN_FILENO);
    if (setup.closeStdout) ::close(STDOUT_FILENO);
    if (setup.closeStderr) ::close(STDERR_FILENO);
    if (setup.fileSizeLimit >= 0) {
      rlimit limit = {static_cast<rlim_t>(setup.fileSizeLimit),
                      static_cast<rlim_t>(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.ignoreBreak) signal(SIGINT, SIG_IGN);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // Root writes wherever it likes; nobody does not.
    if (dropRights && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    std::vector<char*> argv = {const_cast<char*>("fdfcut")};
    for (const std::string& argument : setup.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ::close(input[0]);
  if (setup.fullStdout) ::close(full[1]);
  // The program may stop reading early (a name that will not open).
  signal(SIGPIPE, SIG_IGN);
  std::thread feeder([&] {
    feedTyped(setup, [&](const char* from, std::size_t count) {
      ssize_t went = ::write(input[1], from, count);
      return went > 0 ? static_cast<std::size_t>(went) : 0;
    });
  });
  RunOutcome outcome;
  Clock::time_point broken;
  if (setup.breakDelayUs >= 0) {
    usleep(static_cast<useconds_t>(setup.breakDelayUs));
    broken = Clock::now();
    kill(child, setup.breakSignal != 0 ? setup.breakSignal : SIGINT);
  } else if (setup.breakAfterMs >= 0) {
    for (int tries = 0; tries < 1000 && !showsQuestion(outPattern); ++tries) usleep(5000);
    usleep(static_cast<useconds_t>(setup.breakAfterMs) * 1000);
    broken = Clock::now();
    kill(child, setup.breakSignal != 0 ? setup.breakSignal : SIGINT);
  }
  // After the break, so that the program may wait on its standard input
  // until then; a feeder still writing stops when the program has gone.
  Clock::time_point deadline = started + std::chrono::milliseconds(setup.timeoutMs);
  if (setup.holdStdin) outcome.status = awaitStatus(child, deadline);
  if (setup.holdStdin)
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  feeder.join();
  ::close(input[1]);
  if (!setup.holdStdin) outcome.status = awaitStatus(child, deadline);
  if (!setup.holdStdin)
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (setup.breakDelayUs >= 0 || setup.breakAfterMs >= 0)
    outcome.secondsAfterBreak = std::chrono::duration<double>(Clock::now() - broken).count();
  if (setup.fullStdout) ::close(full[0]);
  outcome.transcript = readFile(outPattern);
  outcome.errors = readFile(errPattern);
  ::close(out);
  ::close(err);
  unlink(outPattern.c_str());
  unlink(errPattern.c_str());
  return outcome;
}
