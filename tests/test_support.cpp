#include "tests/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "fdfcut-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  fs::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  fs::current_path(previous_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string expectedPieceName(std::size_t number) {
  return "pdf" + std::to_string(number) + ".fdf";
}

RunOutcome runProgram(const fs::path& directory, const std::string& typed) {
  return runProgram(directory, RunSetup{.typed = typed});
}

RunOutcome runProgram(const fs::path& directory, const RunSetup& setup) {
  // The transcript goes to a file beside the run's directory, so that the
  // directory holds only what the program made.
  std::string outPattern = (fs::temp_directory_path() / "fdfcut-out-XXXXXX").string();
  int out = mkstemp(outPattern.data());
  int input[2];
  if (out < 0 || pipe(input) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    if (setup.stdoutPath != nullptr) {
      int redirected = open(setup.stdoutPath, O_WRONLY);
      if (redirected < 0) _exit(126);
      dup2(redirected, out);
    }
    dup2(out, STDOUT_FILENO);
    ::close(input[0]);
    ::close(input[1]);
    ::close(out);
    if (setup.closeStdin) ::close(STDIN_FILENO);
    if (setup.closeStdout) ::close(STDOUT_FILENO);
    if (setup.fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit = {static_cast<rlim_t>(setup.fileSizeLimit),
                      static_cast<rlim_t>(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(FDFCUT_PROGRAM, "fdfcut", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(input[0]);
  if (setup.breakAtPrompt) {
    // Break only once the program waits for the typed line.
    for (int tries = 0; tries < 500; ++tries) {
      if (readFile(outPattern).find("(FORMAT 8 LETTRES.TXT) : \r\n") != std::string::npos) break;
      usleep(10000);
    }
    usleep(50000);
    kill(child, SIGINT);
  }
  // The program may stop reading early (a name that will not open).
  signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < setup.typed.size();) {
    ssize_t n = ::write(input[1], setup.typed.data() + done, setup.typed.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(input[1]);
  int status = 0;
  waitpid(child, &status, 0);
  RunOutcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.transcript = readFile(outPattern);
  ::close(out);
  unlink(outPattern.c_str());
  return outcome;
}
