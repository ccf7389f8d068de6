// The program at a terminal: the built program on a pseudo-terminal, typed
// at key by key as a user types, with the break key and the signals that a
// terminal's user sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

#ifdef FDFCUT_HAS_LINE_EDITOR
constexpr bool WITH_EDITOR = true;
#else
constexpr bool WITH_EDITOR = false;
#endif

struct SessionOptions {
  bool pipedStdin = false;  // standard input a pipe whose writer stays silent
  bool jobControl = false;  // a small shell in between, which stops and continues the job
  std::vector<std::string> environment{};  // NAME=value, added to the program's
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What a shell does for a job, reduced to the test's needs: the job in a
// group of its own in the foreground; when it stops, the terminal back to
// the shell, a line that says whether the job left the settings as it found
// them, and the job continued in the foreground.
[[noreturn]] void runAsShell(int terminal, const termios& found, const SessionOptions& options) {
  signal(SIGTTOU, SIG_IGN);
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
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
      tcsetpgrp(terminal, job);
      kill(-job, SIGCONT);
      continue;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

// The program on a terminal of its own, the controlling terminal of a new
// session; all that it writes there is kept in `screen`.
class TerminalSession {
 public:
  explicit TerminalSession(const SessionOptions& options = {}) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) std::abort();
    std::string side = ptsname(terminal_);
    // The settings a new pseudo-terminal has, as the program finds them.
    tcgetattr(terminal_, &found);
    int silent[2] = {-1, -1};
    if (options.pipedStdin && pipe(silent) != 0) std::abort();
    child_ = fork();
    if (child_ == 0) {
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
      silentWriter_ = silent[1];
    }
  }

  ~TerminalSession() {
    if (status_ == NOT_ENDED) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    ::close(terminal_);
    if (silentWriter_ >= 0) ::close(silentWriter_);
  }

  // Reads what the program shows until `done` holds; false at the deadline
  // or when the program has ended first.
  template <typename Done>
  bool readUntil(Done done, int timeoutMs = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (!readSome(10) && status_ != NOT_ENDED) return done();
      if (Clock::now() > deadline) return false;
    }
    return true;
  }

  bool shows(const std::string& text, int timeoutMs = 5000) {
    return readUntil([&] { return screen.find(text) != std::string::npos; }, timeoutMs);
  }

  // Until the program waits at its prompt: the question shows, and with the
  // editor the terminal reads key by key, so that no key reaches the
  // terminal's own line editing first.
  bool awaitPrompt() {
    if (!shows("(FORMAT 8 LETTRES.TXT) : ")) return false;
    if (!WITH_EDITOR) return true;
    return readUntil([&] {
      termios now;
      return tcgetattr(terminal_, &now) == 0 && !(now.c_lflag & ICANON);
    });
  }

  // One key at a time, as typed.
  void type(const std::string& keys) {
    for (char key : keys) {
      if (write(terminal_, &key, 1) != 1) return;
      usleep(20000);
      readSome(0);
    }
  }

  void signal(int number) { kill(child_, number); }

  // Waits for the end; the status, or HUNG.
  int finish(int timeoutMs = 10000) {
    readUntil([] { return false; }, timeoutMs);
    if (status_ == NOT_ENDED) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      status_ = HUNG;
    }
    return status_;
  }

  termios settingsNow() const {
    termios now;
    tcgetattr(terminal_, &now);
    return now;
  }

  std::string screen;
  termios found;

 private:
  static constexpr int NOT_ENDED = -100;

  // Takes what the terminal holds, waiting up to `ms` for it; false when
  // nothing came. Notes the end of the program.
  bool readSome(int ms) {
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

  int terminal_ = -1;
  int silentWriter_ = -1;
  pid_t child_ = -1;
  int status_ = NOT_ENDED;
};

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The ^C that the screen shows: one written over another at the line's
// start shows once.
std::size_t echoesShown(const std::string& screen) {
  return countOf(screen, "^C") - countOf(screen, "^C\r^C");
}

const std::string FORMS = document("Dupont") + "\r\n" + document("Durand");

void expectFormsCut() {
  EXPECT_EQ(readFile("pdf1.fdf"), document("Dupont"));
  EXPECT_EQ(readFile("pdf2.fdf"), "\r\n" + document("Durand"));
}

class TerminalTest : public testing::Test {};

#define SKIP_WITHOUT_EDITOR() \
  if (!WITH_EDITOR) GTEST_SKIP() << "built without a line editor (libedit-dev)"

TEST_F(TerminalTest, EditsAndCompletesTheTypedName) {
  SKIP_WITHOUT_EDITOR();
  struct KeysCase {
    const char* why;
    std::string keys;
  };
  const KeysCase cases[] = {
      {"Tab completes the one name that begins so", "FO\t\r"},
      {"Backspace and the cursor keys edit the line",
       "X\x7F"
       "FORMS.TXT\x1B[D\x1B[C\r"},
      {"Home, then Right and Delete as VT220 and tmux send them",
       "FORMSX.TXT\x1B[1~\x1B[C\x1B[C\x1B[C\x1B[C\x1B[C\x1B[3~\r"},
      {"Ctrl-Left goes back a word", "FORMS.TXTX\x1B[1;5D\x1B[F\x7F\r"},
  };
  for (const KeysCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    writeFile("FORMS.TXT", FORMS);
    writeFile("OTHER.TXT", "not cut");
    TerminalSession session;
    ASSERT_TRUE(session.awaitPrompt()) << session.screen;
    session.type(row.keys);
    EXPECT_EQ(session.finish(), 0) << session.screen;
    expectFormsCut();
    // The terminal shows each line end written as CR CR LF.
    EXPECT_NE(session.screen.find(CLOSING.substr(0, CLOSING.size() - 2) + "\r\r\n"),
              std::string::npos)
        << session.screen;
  }
}

// A name typed or completed at the editor is the name that opens: no
// quoting, no word breaks, a folder completed with its slash, every byte as
// typed, in a UTF-8 locale and in the C locale alike.
TEST_F(TerminalTest, TypedNamesOpenAsShown) {
  SKIP_WITHOUT_EDITOR();
  struct NameCase {
    const char* why;
    std::string name;  // holds the forms; "export/" is a folder
    std::string keys;
  };
  const NameCase cases[] = {
      {"a space and an accent, completed",
       "Export d\xC3\xA9"
       "cembre.txt",
       "Export d\t\r"},
      {"a space and an accent, typed whole",
       "Export d\xC3\xA9"
       "cembre.txt",
       "Export d\xC3\xA9"
       "cembre.txt\r"},
      {"the common beginning of two names, then one of them",
       "Export d\xC3\xA9"
       "cembre.txt",
       "Exp\td\t\r"},
      {"an apostrophe and parentheses, completed", "l'\xC3\xA9t\xC3\xA9 (2).txt", "l'\t\r"},
      {"an apostrophe and parentheses, typed whole", "l'\xC3\xA9t\xC3\xA9 (2).txt",
       "l'\xC3\xA9t\xC3\xA9 (2).txt\r"},
      {"a folder, then a name inside it, completed", "export/FORMS.TXT", "exp\t\tFO\t\r"},
      {"a folder, then a name inside it, typed whole", "export/FORMS.TXT", "export/FORMS.TXT\r"},
      {"a Latin-1 byte, which no UTF-8 character holds", "caf\xE9.txt", "caf\xE9.txt\r"},
      {"a C1 control character, typed as UTF-8", "A\xC2\x85.txt", "A\xC2\x85.txt\r"},
  };
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    for (const NameCase& row : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + row.why);
      ScopedTempDir dir;
      std::filesystem::create_directory("export");
      writeFile(row.name, FORMS);
      writeFile("Export janvier.txt", "not cut");
      writeFile("export/OTHER.TXT", "not cut");
      TerminalSession session({.environment = {locale}});
      ASSERT_TRUE(session.awaitPrompt()) << session.screen;
      session.type(row.keys);
      EXPECT_EQ(session.finish(), 0) << session.screen;
      expectFormsCut();
    }
  }
}

// The keys that are not characters never add to the name, with the editor
// or without it: each does its job within the line, or nothing.
TEST_F(TerminalTest, KeysThatAreNotCharactersLeaveTheNameAlone) {
  struct KeyCase {
    const char* key;
    std::string sequence;  // typed after the whole name
  };
  const KeyCase cases[] = {
      {"Insert, PgUp, PgDn (VT220, PuTTY, tmux)", "\x1B[2~\x1B[5~\x1B[6~"},
      {"F1 to F4, F5, F12 (xterm)", "\x1BOP\x1BOQ\x1BOR\x1BOS\x1B[15~\x1B[24~"},
      {"F1 and F5 (the Linux console)", "\x1B[[A\x1B[[E"},
      {"Up and Down, and in application mode", "\x1B[A\x1B[B\x1BOA\x1BOB"},
      {"Ctrl-P and Ctrl-N, with no history to walk", "\x10\x0E"},
      {"Ctrl-Left, then Ctrl-Right", "\x1B[1;5D\x1B[1;5C"},
      {"Left then Right, Home then End, Delete at the end",
       "\x1B[D\x1B[C\x1BOH\x1BOF\x1B[7~\x1B[8~\x1B[3~"},
  };
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(row.key);
    ScopedTempDir dir;
    writeFile("FORMS.TXT", FORMS);
    TerminalSession session;
    ASSERT_TRUE(session.awaitPrompt()) << session.screen;
    session.type("FORMS.TXT" + row.sequence + "\r");
    EXPECT_EQ(session.finish(), 0) << session.screen;
    expectFormsCut();
  }
}

// The break key shows exactly one ^C, however it comes and wherever the
// program waits, and ends the run with 255.
TEST_F(TerminalTest, BreakKeyShowsOneEcho) {
  struct BreakCase {
    const char* why;
    SessionOptions options;
    bool waitForEditor;   // or only for the question, as while the editor starts
    std::string keys;     // typed at the prompt before the break
    const char* before;   // shown before the break
    bool byKill = false;  // kill -INT from elsewhere instead of Ctrl-C
  };
  const BreakCase cases[] = {
      {"Ctrl-C at the prompt", {}, true, "FO", nullptr},
      {"Ctrl-C while the editor starts", {}, false, "", nullptr},
      {"Ctrl-C during the cut of a FIFO that nobody writes",
       {},
       true,
       "IN.FIFO\r",
       "NOM DE FICHIER(S) EN SORTIE"},
      {"Ctrl-C with the name piped from a silent writer", {.pipedStdin = true}, false, "", nullptr},
      {"kill -INT at the prompt", {}, true, "", nullptr, true},
      {"kill -INT with the name piped from a silent writer",
       {.pipedStdin = true},
       false,
       "",
       nullptr,
       true},
  };
  for (const BreakCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    ASSERT_TRUE(makeFifo("IN.FIFO"));
    TerminalSession session(row.options);
    ASSERT_TRUE(row.waitForEditor ? session.awaitPrompt()
                                  : session.shows("(FORMAT 8 LETTRES.TXT) : "))
        << session.screen;
    session.type(row.keys);
    if (row.before != nullptr) {
      ASSERT_TRUE(session.shows(row.before)) << session.screen;
    }
    if (row.byKill)
      session.signal(SIGINT);
    else
      session.type("\x03");
    EXPECT_EQ(session.finish(), 255) << session.screen;
    EXPECT_EQ(echoesShown(session.screen), 1u) << session.screen;
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.found));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"IN.FIFO"});
  }
}

// Signals that end the program at the prompt leave the terminal as it was,
// and the status is the signal's.
TEST_F(TerminalTest, EndingSignalsLeaveTheTerminalAsFound) {
  for (int number : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(number));
    ScopedTempDir dir;
    TerminalSession session;
    ASSERT_TRUE(session.awaitPrompt()) << session.screen;
    session.type("FO");
    session.signal(number);
    EXPECT_EQ(session.finish(), 128 + number) << session.screen;
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.found));
  }
}

// Ctrl-Z at the prompt gives the shell the terminal as it was found; after
// the job continues, the editor works as before.
TEST_F(TerminalTest, StopAndContinueAtThePromptKeepsTheEditor) {
  SKIP_WITHOUT_EDITOR();
  ScopedTempDir dir;
  writeFile("FORMS.TXT", FORMS);
  TerminalSession session({.jobControl = true});
  ASSERT_TRUE(session.awaitPrompt()) << session.screen;
  session.type("FO\x1A");
  ASSERT_TRUE(session.shows("[STOPPED: ")) << session.screen;
  EXPECT_NE(session.screen.find("[STOPPED: AS FOUND]"), std::string::npos) << session.screen;
  ASSERT_TRUE(session.awaitPrompt()) << session.screen;
  session.type("\t\r");
  EXPECT_EQ(session.finish(), 0) << session.screen;
  expectFormsCut();
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.found));
}

// Ctrl-D on an empty line is an empty name: the terminal itself is then
// cut, and a second Ctrl-D ends it.
TEST_F(TerminalTest, EndOfInputAtThePromptIsAnEmptyName) {
  ScopedTempDir dir;
  TerminalSession session;
  ASSERT_TRUE(session.awaitPrompt()) << session.screen;
  session.type("\x04");
  if (!WITH_EDITOR) {
    ASSERT_TRUE(session.shows("NOM DE FICHIER")) << session.screen;
  }
  session.type("\x04");
  EXPECT_EQ(session.finish(), 0) << session.screen;
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

}  // namespace
