// The prompt on a terminal: the built program on a pseudo-terminal, typed at
// key by key as a user types.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/test_support.h"

namespace {

struct TerminalRun {
  int status = -1;
  std::string screen;  // all that the program wrote to the terminal
};

// Waits until the program reads keys one at a time, as the editor does, so
// that no key reaches the terminal's own line editing first.
bool awaitEditor(int terminal, std::string& screen, pid_t child) {
  for (int tries = 0; tries < 1000; ++tries) {
    termios settings;
    if (tcgetattr(terminal, &settings) == 0 && !(settings.c_lflag & ICANON)) return true;
    char chunk[4096];
    pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 10) > 0) {
      ssize_t n = read(terminal, chunk, sizeof chunk);
      if (n > 0) screen.append(chunk, static_cast<std::size_t>(n));
    }
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
  }
  return false;
}

TerminalRun runOnTerminal(const std::string& keys) {
  TerminalRun run;
  int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) std::abort();
  std::string side = ptsname(terminal);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int user = open(side.c_str(), O_RDWR);  // becomes the controlling terminal
    if (user < 0) _exit(126);
    dup2(user, STDIN_FILENO);
    dup2(user, STDOUT_FILENO);
    dup2(user, STDERR_FILENO);
    ::close(user);
    ::close(terminal);
    setenv("TERM", "xterm", 1);
    unsetenv("EDITRC");
    setenv("HOME", ".", 1);  // no .editrc of the developer's
    execl(FDFCUT_PROGRAM, "fdfcut", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (awaitEditor(terminal, run.screen, child)) {
    for (char key : keys) {
      // One key at a time, as typed.
      if (write(terminal, &key, 1) != 1) break;
      usleep(20000);
    }
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    char chunk[4096];
    pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 10) > 0) {
      ssize_t n = read(terminal, chunk, sizeof chunk);
      if (n > 0) run.screen.append(chunk, static_cast<std::size_t>(n));
      if (n > 0) continue;
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ::close(terminal);
      return run;
    }
  }
  ::close(terminal);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class LineEditorTest : public testing::Test {
 protected:
  void SetUp() override {
#ifndef FDFCUT_HAS_LINE_EDITOR
    GTEST_SKIP() << "built without a line editor (libedit-dev)";
#endif
  }
};

TEST_F(LineEditorTest, EditsAndCompletesTheTypedName) {
  struct KeysCase {
    const char* why;
    std::string keys;
  };
  const KeysCase cases[] = {
      {"Tab completes the one name that begins so", "FO\t\r"},
      {"Backspace and the cursor keys edit the line",
       "X\x7F"
       "FORMS.TXT\x1B[D\x1B[C\r"},
  };
  const std::string forms = document("Dupont") + "\r\n" + document("Durand");
  for (const KeysCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    writeFile("FORMS.TXT", forms);
    writeFile("OTHER.TXT", "not cut");
    TerminalRun run = runOnTerminal(row.keys);
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(readFile("pdf1.fdf"), document("Dupont"));
    EXPECT_EQ(readFile("pdf2.fdf"), "\r\n" + document("Durand"));
    // The terminal shows each line end written as CR CR LF.
    EXPECT_NE(run.screen.find(CLOSING.substr(0, CLOSING.size() - 2) + "\r\r\n"), std::string::npos)
        << run.screen;
  }
}

TEST_F(LineEditorTest, BreakKeyAtTheEditorEndsWith255AndOneEcho) {
  ScopedTempDir dir;
  TerminalRun run = runOnTerminal("FO\x03");
  EXPECT_EQ(run.status, 255) << run.screen;
  EXPECT_EQ(countOf(run.screen, "^C"), 1u) << run.screen;
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

// Ctrl-D on an empty line is an empty name: the terminal itself is then
// cut, and a second Ctrl-D ends it.
TEST_F(LineEditorTest, EndOfInputAtTheEditorIsAnEmptyName) {
  ScopedTempDir dir;
  TerminalRun run = runOnTerminal("\x04\x04");
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

}  // namespace
