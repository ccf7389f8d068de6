// The two console channels and the break key.
#pragma once

#include <csignal>

#include "channels/text_channel.h"

// Ready once startConsole has run: the typed line comes from the standard
// input, the text shown goes to the standard output.
extern TextChannel consoleInput;
extern TextChannel consoleOutput;

// Set by the break key (SIGINT); the next console read or write ends the run.
extern volatile std::sig_atomic_t breakPending;

// Opens the console channels, lets the break key interrupt a waiting read,
// and turns a closed standard output into a checked failure rather than a
// silent SIGPIPE death.
void startConsole();

// Clears the screen and homes the cursor when the standard output is a
// terminal; writes nothing otherwise, so a piped transcript holds only the
// dialogue. Leaves a number in pendingError as a console write does.
void clearScreen();

// The break key's end of the run: drops the keys waiting, shows ^C and a line
// end, and exits with status 255 without a failure report.
[[noreturn]] void breakRun();
