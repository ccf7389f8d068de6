// The line editor at the prompt, where the host has one. The build picks
// the implementation: with libedit, or none (the terminal's own line mode).
#pragma once

#include <string>

namespace fdfcut {

// Whether typed lines come through the line editor: only when both standard
// handles are a terminal and the build has one.
bool lineEditorServes();

// Reads one typed line with the cursor keys, the usual editing keys and Tab
// completing the names in the current directory; nothing is kept from one
// line to the next. `line` comes without its line end, empty at the end of
// input. Yields 0 or the host's number.
// REQUIRES: lineEditorServes().
int editTypedLine(std::string& line);

}  // namespace fdfcut
