// What the break key's handler tells besides its echo, kept where the
// handler of either host can read it at any moment: so it is plain bytes and
// atomic counts, written whole before they are published.
#pragma once

#include <atomic>
#include <cstddef>

#include "channels/system_break.h"

namespace fdfcut {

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

}  // namespace fdfcut
