// The text console as the host system offers it: what the channels cannot
// learn from a file handle. Each host has its own implementation beside
// this header, picked by the build.
#pragma once

namespace fdfcut {

bool standardOutputIsTerminal();

// Clears the whole screen and puts the cursor at the top-left corner.
// Yields 0 or the host's error number.
// REQUIRES: standard output is a terminal.
int clearTerminalScreen();

}  // namespace fdfcut
