// The pseudo-terminal that the terminal tests drive.
#include "tests/terminal_session_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/test_support.h"

namespace {

// What a shell does for a job, reduced to the test's needs: the job in a
// group of its own in the foreground; when it stops, the terminal back to
// the shell, a line that says whether the job left the settings as it found
// them, and the job continued in the foreground.
[[noreturn]] void runAsShell(int terminal, const termios& found, const SessionOptions& options) {
  // Once the job holds the foreground, this process is in the background, where tcsetpgrp would
  // stop it with SIGTTOU.
  signal(SIGTTOU, SIG_IGN);
  pid_t job = fork();
  if (job == 0) {
    // Parent and child both set the group, so it exists whichever runs first.
    setpgid(0, 0);
    // An ignored signal stays ignored across exec, so the job gets the default back.
    signal(SIGTTOU, SIG_DFL);
    for (const std::string& variable : options.environment) putenv(strdup(variable.c_str()));
    execl(FDFCUT_PROGRAM, "fdfcut", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(terminal, job);
  for (;;) {
    int status;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(126);
    if (WIFSTOPPED(status)) {
      tcsetpgrp(terminal, getpgrp());
      termios now;
      tcgetattr(terminal, &now);
      const char* line =
          sameSettings(now, found) ? "[STOPPED: AS FOUND]\r\n" : "[STOPPED: CHANGED]\r\n";
      if (write(terminal, line, std::strlen(line)) < 0) _exit(126);
      usleep(200000);
      // Foreground first, then SIGCONT: a job woken in the background would be stopped again on
      // reading the terminal.
      tcsetpgrp(terminal, job);
      kill(-job, SIGCONT);
      continue;
    }
    // The job's status becomes the shell's own, so the session sees the same number as without a
    // shell: a death by SIGTERM (15) gives 143.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Moves on by one character, so overlapping matches count; echoesShown needs that.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Takes one off for each overwrite: "^C\r^C\r^C" holds three ^C and two overlapping pairs, so 3 -
// 2 = 1.
std::size_t echoesShown(const std::string& screen) {
  return countOf(screen, "^C") - countOf(screen, "^C\r^C");
}

TerminalSession::TerminalSession(const SessionOptions& options) {
  terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) std::abort();
  std::string side = ptsname(terminal_);
  // The settings a new pseudo-terminal has, as the program finds them.
  tcgetattr(terminal_, &found);
  int silent[2] = {-1, -1};
  if (options.pipedStdin && pipe(silent) != 0) std::abort();
  child_ = fork();
  if (child_ == 0) {
    // Must come before the open below: a terminal can become the controlling one only for a
    // session leader that has none.
    setsid();
    int user = open(side.c_str(), O_RDWR);  // becomes the controlling terminal
    if (user < 0) _exit(126);
    dup2(options.pipedStdin ? silent[0] : user, STDIN_FILENO);
    dup2(user, STDOUT_FILENO);
    dup2(user, STDERR_FILENO);
    ::close(terminal_);
    if (options.pipedStdin) {
      ::close(silent[0]);
      ::close(silent[1]);
    }
    setenv("TERM", "xterm", 1);
    unsetenv("EDITRC");
    setenv("HOME", ".", 1);  // no .editrc of the developer's
    if (options.jobControl) runAsShell(user, found, options);
    ::close(user);
    for (const std::string& variable : options.environment) putenv(strdup(variable.c_str()));
    execl(FDFCUT_PROGRAM, "fdfcut", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (options.pipedStdin) {
    ::close(silent[0]);
    // Held open and unwritten, so that a read of the pipe waits instead of meeting end of file.
    silentWriter_ = silent[1];
  }
}

TerminalSession::~TerminalSession() {
  // Any other status means that the child has been reaped, and its number may belong to another
  // process by now.
  if (status_ == NOT_ENDED) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  ::close(terminal_);
  if (silentWriter_ >= 0) ::close(silentWriter_);
}

// Searches everything kept since the start, so text shown earlier succeeds at once.
bool TerminalSession::shows(const std::string& text, int timeoutMs) {
  return readUntil([&] { return screen.find(text) != std::string::npos; }, timeoutMs);
}

bool TerminalSession::awaitPrompt() {
  if (!shows("(FORMAT 8 LETTRES.TXT) : ")) return false;
  if (!WITH_EDITOR) return true;
  // After a stop and continue the question is already in `screen`, so this wait for ICANON to
  // clear is what counts.
  return readUntil([&] {
    termios now;
    return tcgetattr(terminal_, &now) == 0 && !(now.c_lflag & ICANON);
  });
}

void TerminalSession::type(const std::string& keys) {
  // Goes byte by byte: the Left key, ESC [ D, is three writes 20 ms apart. Reading in between
  // keeps the echo from filling the terminal and blocking the program.
  for (char key : keys) {
    if (write(terminal_, &key, 1) != 1) return;
    usleep(20000);
    readSome(0);
  }
}

void TerminalSession::signal(int number) { kill(child_, number); }

int TerminalSession::finish(int timeoutMs) {
  // The condition never holds, so readUntil collects output until the program ends or the time is
  // up.
  readUntil([] { return false; }, timeoutMs);
  if (status_ == NOT_ENDED) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    status_ = HUNG;
  }
  return status_;
}

termios TerminalSession::settingsNow() const {
  termios now;
  tcgetattr(terminal_, &now);
  return now;
}

// Checks for the child's end only when no bytes came, so output still waiting is collected before
// readUntil gives up.
bool TerminalSession::readSome(int ms) {
  char chunk[4096];
  pollfd ready = {terminal_, POLLIN, 0};
  if (poll(&ready, 1, ms) > 0) {
    ssize_t n = read(terminal_, chunk, sizeof chunk);
    if (n > 0) {
      screen.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
  }
  int status;
  if (status_ == NOT_ENDED && waitpid(child_, &status, WNOHANG) == child_)
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}
