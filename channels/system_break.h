// The break key, and the terminal that the program runs at. The key ends the
// run where it lands, in the host's handler: nothing after it needs the main
// thread, so no channel operation hears of it.
#pragma once

#include <string_view>

namespace fdfcut {

// Saves the terminal's settings as found, and from now on the break key
// ends the run: the keys waiting are dropped, the terminal is put back as
// found, `echo` (unless the terminal has just shown it itself) and
// `lineEnd` are written to the standard output, with a bound should it not
// take them, and the status is 255. Other signals that end or stop the
// program put the terminal back first. A key that the program was started
// with ignored stays ignored.
// REQUIRES: both texts live until the program ends.
void startBreakWatch(std::string_view echo, std::string_view lineEnd);

// Back to the settings the run works with, after a line editor set its own.
void resumeTerminal();

// Puts the terminal back as startBreakWatch found it; every way out calls it.
void restoreTerminal();

}  // namespace fdfcut
