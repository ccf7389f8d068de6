// The line editor at the prompt, where the host has one. The build picks
// the implementation: libedit at a POSIX terminal, the console's own on
// Windows, or none (the terminal's own line mode).
#pragma once

#include <string>

namespace fdfcut {

// Whether typed lines come through the line editor: only where the build
// has one and the standard input is a terminal (with libedit, the standard
// output too, where it draws the line).
bool lineEditorServes();

// Reads one typed line with the cursor keys, the usual editing keys and Tab
// completing the names in the current directory; nothing is kept from one
// line to the next. `line` comes without its line end, empty at the end of
// input. Yields 0, the host's number, or EDITOR_UNAVAILABLE when the
// editor cannot start, and the line is then for the caller to read.
// REQUIRES: lineEditorServes().
inline constexpr int EDITOR_UNAVAILABLE = -1;  // no host's number is negative
int editTypedLine(std::string& line);

}  // namespace fdfcut
