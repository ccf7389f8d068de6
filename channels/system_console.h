// The text console as the host system offers it: what the channels cannot
// learn from a file handle. Each host has its own implementation beside
// this header, picked by the build.
#pragma once

#include <string_view>

namespace fdfcut {

bool standardInputIsTerminal();
bool standardOutputIsTerminal();

// Whether a name line from a pipe or a file may be in UTF-16LE, as the
// host's own tools write text.
bool namesMayComeInUtf16();

// Clears the whole screen and puts the cursor at the top-left corner.
// Yields 0 or the host's error number.
// REQUIRES: standard output is a terminal.
int clearTerminalScreen();

// Where the program has a console window of its own, which closes as it
// ends (started from Explorer, by a double-click or a dropped file), shows
// `prompt` there and waits for a key, and yields the key's character (0
// for a key that types none); does nothing otherwise, and yields NO_WINDOW.
inline constexpr char32_t NO_WINDOW = 0xFFFFFFFF;
char32_t holdOwnWindow(std::string_view prompt);

// Whether the program runs in a console window of its own, as holdOwnWindow
// would wait in it.
bool inOwnWindow();

}  // namespace fdfcut
