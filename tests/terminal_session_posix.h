// The built program on a pseudo-terminal of its own, typed at key by key as
// a user types, with the signals that a terminal's user sends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#ifdef FDFCUT_HAS_LINE_EDITOR
inline constexpr bool WITH_EDITOR = true;
#else
inline constexpr bool WITH_EDITOR = false;
#endif

struct SessionOptions {
  bool pipedStdin = false;  // standard input a pipe whose writer stays silent
  bool jobControl = false;  // a small shell in between, which stops and continues the job
  std::vector<std::string> environment{};  // NAME=value, added to the program's
};

bool sameSettings(const termios& a, const termios& b);

// The ^C that the screen shows: one written over another at the line's
// start shows once.
std::size_t echoesShown(const std::string& screen);

// The program on the controlling terminal of a new session; all that it
// writes there is kept in `screen`.
class TerminalSession {
 public:
  explicit TerminalSession(const SessionOptions& options = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads what the program shows until `done` holds; false at the deadline
  // or when the program has ended first.
  template <typename Done>
  bool readUntil(Done done, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (!readSome(10) && status_ != NOT_ENDED) return done();
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

  bool shows(const std::string& text, int timeoutMs = 5000);

  // Until the program waits at its prompt: the question shows, and with the
  // editor the terminal reads key by key, so that no key reaches the
  // terminal's own line editing first.
  bool awaitPrompt();

  // One key at a time, as typed.
  void type(const std::string& keys);

  void signal(int number);

  // Waits for the end; the status (128 + the signal for a death by one), or
  // HUNG.
  int finish(int timeoutMs = 10000);

  termios settingsNow() const;

  std::string screen;
  termios found;  // the settings a new pseudo-terminal has, as the program finds them

 private:
  static constexpr int NOT_ENDED = -100;

  // Takes what the terminal holds, waiting up to `ms` for it; false when
  // nothing came. Notes the end of the program.
  bool readSome(int ms);

  int terminal_ = -1;
  int silentWriter_ = -1;
  pid_t child_ = -1;
  int status_ = NOT_ENDED;
};
