// What the break key's handler tells besides its echo, kept where the
// handler of either host can read it at any moment: so it is plain bytes and
// atomic counts, written whole before they are published.
#pragma once

#include <atomic>
#include <cstddef>

#include "channels/system_break.h"

namespace fdfcut {

// The line that names the piece being written, of unfinishedLength bytes.
extern char unfinishedLine[UNFINISHED_LINE_LIMIT];
extern std::atomic<std::size_t> unfinishedLength;

// The status the break ends the run with: 255, or the run's own once it is
// over.
extern std::atomic<int> breakStatus;

}  // namespace fdfcut
