// The break key, and the terminal that the program runs at. The key ends the
// run where it lands, in the host's handler: nothing after it needs the main
// thread, so no channel operation hears of it.
#pragma once

#include <cstddef>
#include <string_view>

namespace fdfcut {

inline constexpr int BREAK_STATUS = 255;  // of a run that the break key ended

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

// The run is over: from now on the break key ends it with `status`, the
// one it has, and not 255 (at the line that keeps a window open).
void keepStatusOnBreak(int status);

// While a piece is being written, an interruption that the program sees
// (the break key; SIGTERM, SIGHUP and SIGQUIT on POSIX hosts; the console
// closed, a logoff or a shutdown on Windows) removes its file, whose bytes
// are all still in the input, and writes `removed` to the standard error
// after its own echo; where the file cannot be removed, `unfinished`. The
// pieces finished before stay.
// notePieceUnderWay comes before the file is created; notePieceOnDisk(true)
// once it stands under its name, false once it is whole. Between
// holdInterruptions and releaseInterruptions an interruption waits, so
// that it finds the file either not made or known.
// REQUIRES: each text has at most UNFINISHED_LINE_LIMIT - 1 bytes.
inline constexpr std::size_t UNFINISHED_LINE_LIMIT = 256;
void notePieceUnderWay(std::string_view name, std::string_view removed,
                       std::string_view unfinished);
void notePieceOnDisk(bool onDisk);
void holdInterruptions();
void releaseInterruptions();

// Puts the terminals back as they were found; every way out calls it.
void restoreTerminalAsFound();

}  // namespace fdfcut
