// The two console channels.
#pragma once

#include <string_view>

#include "channels/text_channel.h"

// Ready once startConsole has run: the typed line comes from the standard
// input, the text shown goes to the standard output.
extern TextChannel consoleInput;
extern TextChannel consoleOutput;

// What the break key shows where the terminal has not shown it already.
inline constexpr std::string_view BREAK_ECHO = "^C";

// Opens the console channels and starts watching the break key.
void startConsole();

// Closes the console channels that are open, so that what they hold is
// shown; leaves a number in pendingError as close does.
void closeConsole();

// Forgets the console text not yet shown and the keys typed but not yet
// read: what the break key interrupted is not to be shown or taken.
void dropConsoleText();

// Clears the screen and homes the cursor when the standard output is a
// terminal; writes nothing otherwise, so a piped transcript holds only the
// dialogue. Leaves a number in pendingError as a console write does.
void clearScreen();
