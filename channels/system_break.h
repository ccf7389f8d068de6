// The break key, and the terminal that the program runs at. The key ends the
// run where it lands, in the host's handler: nothing after it needs the main
// thread, so no channel operation hears of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "channels/break_report.h"

namespace fdfcut {

// From now on the break key ends the run: the keys waiting are dropped, the
// terminal is put back as found, `echo` (unless the terminal has just shown
// it itself) and `lineEnd` are written where the key was typed (the
// terminal, or the standard output after kill -INT), with a bound should it
// not take them, and the status is 255. Saves the settings of the terminals
// at the standard handles, unless the program runs in the background there;
// other signals that end or stop the program put them back first. A key
// that the program was started with ignored stays ignored.
// Once holdWindowOnBreak has been called, in a console window of the
// program's own (Windows), the key then shows `ownWindowPrompt` and waits
// for a key, or a second break, so that the lines before can be read.
// REQUIRES: the texts live until the program ends.
void startBreakWatch(std::string_view echo, std::string_view lineEnd,
                     std::string_view ownWindowPrompt);

// From now on (the typed name has been read, which a wait for a key would
// compete with), the break key keeps a window of the program's own open.
void holdWindowOnBreak();

// Before the program changes the terminal's settings (a line editor sets
// its own): waits until the program is in the foreground there, as the
// system would stop it, and saves the settings it finds then.
void claimTerminal();

// Back to the settings the run works with, after a line editor set its own.
void resumeRunningSettings();

// While a line editor sets the terminal up, it shows control keys for a
// moment, so whether the terminal echoed a key then cannot be told: the
// break key waits until releaseBreakKey, which resumes the running
// settings, and its echo then goes over whatever the terminal showed.
void holdBreakKey();
void releaseBreakKey();

// While a piece is being written, an interruption that the program sees
// removes it (see break_report.h, which says which piece): between
// holdInterruptions and releaseInterruptions an interruption waits, so
// that it finds the piece's file either not made or known.
void holdInterruptions();
void releaseInterruptions();

// Puts the terminals back as they were found; every way out calls it.
void restoreTerminalAsFound();

}  // namespace fdfcut
