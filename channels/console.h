// The two console channels.
#pragma once

#include <cstddef>
#include <string_view>

#include "channels/failure_explanation.h"
#include "channels/system_console.h"
#include "channels/text_channel.h"

namespace fdfcut {

// The longest typed line, in characters: one more than a name may have, so
// that a longer name fails as too long instead of opening the file that its
// first characters name.
inline constexpr std::size_t TYPED_LINE_LIMIT = NAME_LIMIT + 1;

// Ready once startConsole has run. The input delivers one typed line per
// refill, ended by CR LF whether the line ended with LF, CR LF or a lone
// CR, and reads nothing past the CR or LF that ends it; the output shows
// each write at once.
extern TextChannel consoleInput;
extern TextChannel consoleOutput;

// Whether the last typed line ended at a lone CR, so that an LF that comes
// next on the standard input is the rest of its line end.
bool lineFeedOwed();

// The texts that the console shows by itself, given by the run, which
// holds every text the user sees.
struct ConsoleTexts {
  std::string_view breakEcho;          // where the break key lands
  std::string_view lineEnd;            // after it
  std::string_view closeWindowPrompt;  // where the console window is the program's own
  FailureWords failure;                // after a failure report
};

// Opens the console channels; from then on the break key ends the run.
// REQUIRES: `texts` lives until the program ends.
void startConsole(const ConsoleTexts& texts);

// The texts startConsole was given; none before.
const ConsoleTexts* consoleTexts();

// Closes the console channels that are open, so that what they hold is
// shown, and puts the terminal back as it was found; leaves a number in
// pendingError as close does.
void closeConsole();

// Writes `lines` to the standard error, dropping what it will not take: a
// warning is worth showing, never worth failing the run for.
void showOnStandardError(std::string_view lines);

// Shows the close-window prompt and waits for a key where the console window is
// the program's own; the run's last words must not vanish with it. The break
// key there ends the run with `status`, the run's own.
void holdConsoleWindow(int status);

// As holdConsoleWindow, with `prompt`, and yields the key's character, or
// NO_WINDOW where the window is not the program's own (nothing is shown).
char32_t askInOwnWindow(std::string_view prompt, int status);

// Clears the screen and homes the cursor when the standard output is a
// terminal; writes nothing otherwise, so a piped transcript holds only the
// dialogue. Leaves a number in pendingError as a console write does.
void clearScreen();

}  // namespace fdfcut
