// The two console channels.
#pragma once

#include <string_view>

#include "channels/text_channel.h"

namespace fdfcut {

// Ready once startConsole has run: the typed line comes from the standard
// input, the text shown goes to the standard output.
extern TextChannel consoleInput;
extern TextChannel consoleOutput;

// What the break key shows: a caret and the letter C, then a line end.
inline constexpr std::string_view BREAK_ECHO = "^C";
inline constexpr std::string_view LINE_END = "\r\n";
// Where the program's console window would close with it: an empty line,
// then the prompt.
inline constexpr std::string_view CLOSE_WINDOW_PROMPT =
    "\r\nAPPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE\r\n";

// Opens the console channels; from then on the break key ends the run.
void startConsole();

// Closes the console channels that are open, so that what they hold is
// shown, and puts the terminal back as it was found; leaves a number in
// pendingError as close does.
void closeConsole();

// Writes `lines` to the standard error, dropping what it will not take: a
// warning is worth showing, never worth failing the run for.
void showOnStandardError(std::string_view lines);

// Shows CLOSE_WINDOW_PROMPT and waits for a key where the console window is
// the program's own; the run's last words must not vanish with it.
void holdConsoleWindow();

// Clears the screen and homes the cursor when the standard output is a
// terminal; writes nothing otherwise, so a piped transcript holds only the
// dialogue. Leaves a number in pendingError as a console write does.
void clearScreen();

}  // namespace fdfcut
