// What the break key's handler tells besides its echo, kept where the
// handler of either host can read it at any moment: so it is plain bytes and
// atomic counts, written whole before they are published. The calls that
// set it are portable; the handlers in system_break_*.cpp read it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace fdfcut {

inline constexpr int BREAK_STATUS = 255;  // of a run that the break key ended

// The run is over: from now on the break key ends it with `status`, the
// one it has, and not 255 (at the line that keeps a window open).
void keepStatusOnBreak(int status);

// While a piece is being written, an interruption that the program sees
// (the break key; SIGTERM, SIGHUP and SIGQUIT on POSIX hosts; the console
// closed, a logoff or a shutdown on Windows) removes its file, whose bytes
// are all still in the input, and writes `removed` to the standard error
// after its own echo; where the file cannot be removed, `unfinished`. The
// pieces finished before stay.
// notePieceUnderWay comes before the file is created (under
// holdInterruptions, system_break.h); notePieceOnDisk(true) once it stands
// under its name, false once it is whole.
// REQUIRES: each text has at most UNFINISHED_LINE_LIMIT - 1 bytes.
inline constexpr std::size_t UNFINISHED_LINE_LIMIT = 256;
void notePieceUnderWay(std::string_view name, std::string_view removed,
                       std::string_view unfinished);
void notePieceOnDisk(bool onDisk);

// The piece being written: its name, ended by a NUL, for the handler to
// remove its file; the line that says it did, and the one that says the
// piece is not whole where it could not; whether the file stands yet.
extern char unfinishedName[UNFINISHED_LINE_LIMIT];
extern char removedLine[UNFINISHED_LINE_LIMIT];
extern std::atomic<std::size_t> removedLength;
extern char unfinishedLine[UNFINISHED_LINE_LIMIT];
extern std::atomic<std::size_t> unfinishedLength;
extern std::atomic<bool> pieceOnDisk;

// The status the break ends the run with: 255, or the run's own once it is
// over.
extern std::atomic<int> breakStatus;

// The handlers read these at any moment, in a signal handler on POSIX
// hosts: only atomics that take no lock may be used there.
static_assert(std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<const char*>::is_always_lock_free,
              "the break's handlers need atomics that take no lock");

}  // namespace fdfcut
