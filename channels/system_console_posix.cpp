// The text console on POSIX hosts: a terminal driven by escape sequences,
// and the break key as SIGINT.
#include "channels/system_console.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "channels/system_break_posix.h"
#include "channels/system_file.h"

volatile sig_atomic_t breakNoted = 0;
volatile sig_atomic_t breakJumpArmed = 0;
sigjmp_buf breakJump;

namespace {

void noteBreak(int) {
  breakNoted = 1;
  if (breakJumpArmed != 0) {
    breakJumpArmed = 0;
    siglongjmp(breakJump, 1);
  }
}

}  // namespace

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

int clearTerminalScreen() {
  static const char CLEAR[] = "\x1B[H\x1B[2J";  // home the cursor, erase the screen
  std::size_t written = 0;
  return writeAll(standardOutputHandle(), CLEAR, std::strlen(CLEAR), nullptr, 0, written);
}

void startBreakWatch() {
  struct sigaction inherited = {};
  sigaction(SIGINT, nullptr, &inherited);
  if (inherited.sa_handler == SIG_IGN) return;
  struct sigaction onBreak = {};
  onBreak.sa_handler = noteBreak;
  sigemptyset(&onBreak.sa_mask);
  onBreak.sa_flags = 0;  // no SA_RESTART: a wait must come back to be cut short
  sigaction(SIGINT, &onBreak, nullptr);
}

bool takeBreakKey() {
  if (breakNoted == 0) return false;
  breakNoted = 0;
  return true;
}

void dropWaitingKeys() { tcflush(STDIN_FILENO, TCIFLUSH); }  // fails harmlessly off a terminal

bool terminalShowedBreak() {
  termios settings;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return false;
  return (settings.c_lflag & ECHO) && (settings.c_lflag & ECHOCTL);
}
