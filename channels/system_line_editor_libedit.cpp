// The line editor at a POSIX terminal: BSD libedit through its readline
// interface, with Tab completing file names.
#include <editline/readline.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "channels/system_break.h"
#include "channels/system_file.h"
#include "channels/system_line_editor.h"

namespace fdfcut {

namespace {

int editorError = 0;

// The editor's keys come through the file services, so that a refused read
// is a number like any other. The editor wants wide characters: bytes are
// decoded in the user's locale, a byte that does not decode is given as
// it is.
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
    rl_catch_signals = 0;  // the break watch puts the terminal back itself
    rl_getc_function = readKey;
    rl_completion_append_character = '\0';  // a space would become part of the name
    ready = true;
  }
  editorError = 0;
  char* typed = readline("");
  // The editor leaves the terminal as it saw it at its start, which may not
  // be how the run works with it.
  resumeTerminal();
  line.assign(typed != nullptr ? typed : "");
  std::free(typed);
  return editorError;
}

}  // namespace fdfcut
