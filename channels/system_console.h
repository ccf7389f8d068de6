// The text console as the host system offers it: what the channels cannot
// learn from a file handle. Each host has its own implementation beside
// this header, picked by the build.
#pragma once

#include <string>

bool standardOutputIsTerminal();

// Clears the whole screen and puts the cursor at the top-left corner.
// Yields 0 or the host's error number.
// REQUIRES: standard output is a terminal.
int clearTerminalScreen();

// From now on the break key (Ctrl-C) is noted and cuts short any wait of the
// file services. Leaves the key alone if the program was started with it
// ignored, as a background job is.
void startBreakWatch();

// Whether the break key was pressed since the last call that said so, or
// since the last wait that it cut short.
bool takeBreakKey();

// Drops what was typed and not yet read.
void dropWaitingKeys();

// Whether the terminal has already echoed ^C for the break key, so that the
// program must not show it a second time.
bool terminalShowedBreak();

// Whether typed lines come through the host's line editor: only when both
// standard handles are a terminal and the program was built with one.
bool lineEditorServes();

// Reads one typed line through the line editor, with the cursor keys, the
// usual editing keys and Tab completing the names in the current directory;
// nothing is kept from one line to the next. `line` comes without its line
// end, empty at the end of input. Yields 0, the host's number, or
// BREAK_KEY_PRESSED.
// REQUIRES: lineEditorServes().
int editTypedLine(std::string& line);
