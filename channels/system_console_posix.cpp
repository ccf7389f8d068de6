// The text console on POSIX hosts: a terminal driven by escape sequences,
// and the break key as SIGINT.
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "channels/system_console.h"
#ifdef FDFCUT_LINE_EDITOR
#include <editline/readline.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#endif

#include "channels/system_break_posix.h"
#include "channels/system_file.h"

volatile sig_atomic_t breakNoted = 0;
volatile sig_atomic_t breakJumpArmed = 0;
sigjmp_buf breakJump;

namespace {

// Set when the break key ends a line that the editor was reading: the
// editor had switched the terminal's echo off, so it showed no ^C.
bool brokenWhileEditing = false;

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
  if (brokenWhileEditing) return false;
  termios settings;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return false;
  return (settings.c_lflag & ECHO) && (settings.c_lflag & ECHOCTL);
}

#ifdef FDFCUT_LINE_EDITOR

namespace {

int editorError = 0;

// The editor's keys come through the file services, so that the break key
// ends its wait as it ends every other. Bytes become the wide characters of
// the user's locale, which the editor turns back into the same bytes.
int readKey(FILE*) {
  static std::mbstate_t state{};
  for (;;) {
    char byte;
    std::size_t got;
    if (int number = readSome(standardInputHandle(), &byte, 1, got); number != 0) {
      editorError = number;
      return EOF;
    }
    if (got == 0) return EOF;
    wchar_t wide;
    std::size_t used = std::mbrtowc(&wide, &byte, 1, &state);
    if (used == static_cast<std::size_t>(-2)) continue;  // a character of several bytes
    if (used == static_cast<std::size_t>(-1)) {
      state = {};
      return static_cast<unsigned char>(byte);
    }
    return static_cast<int>(wide);
  }
}

}  // namespace

bool lineEditorServes() { return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0; }

int editTypedLine(std::string& line) {
  static bool ready = false;
  if (!ready) {
    std::setlocale(LC_CTYPE, "");
    rl_readline_name = "fdfcut";
    rl_catch_signals = 0;  // the program's own watch serves
    rl_getc_function = readKey;
    rl_completion_append_character = '\0';  // a space would become part of the name
    ready = true;
  }
  editorError = 0;
  char* typed = readline("");
  line.assign(typed != nullptr ? typed : "");
  std::free(typed);
  if (editorError == BREAK_KEY_PRESSED) brokenWhileEditing = true;
  return editorError;
}

#else

bool lineEditorServes() { return false; }

int editTypedLine(std::string& line) {
  line.clear();
  return 0;
}

#endif
