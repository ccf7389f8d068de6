// The text console on POSIX hosts: a terminal driven by escape sequences.
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "channels/system_console.h"
#include "channels/system_file.h"

namespace fdfcut {

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool namesMayComeInUtf16() { return false; }
bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

int clearTerminalScreen() {
  // Home the cursor, erase the screen, and put the keypad back in its
  // numeric mode (DECKPNM): a full-screen program that ended badly may
  // have left it in application mode, where its digits and Enter come as
  // sequences that a terminal's own line mode cannot end a line with.
  static const char CLEAR[] = "\x1B[H\x1B[2J\x1B>";
  std::size_t written = 0;
  return writeAll(standardOutputHandle(), CLEAR, std::strlen(CLEAR), nullptr, 0, written);
}

// A terminal outlives the program.
char32_t holdOwnWindow(std::string_view) { return NO_WINDOW; }
bool inOwnWindow() { return false; }

}  // namespace fdfcut
