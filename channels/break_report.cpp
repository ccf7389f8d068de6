// The break report's state, shared by both hosts' handlers.
#include "channels/break_report.h"

#include <string_view>

namespace fdfcut {

// What the break tells of the piece being written, and the status it ends
// the run with.
char unfinishedLine[UNFINISHED_LINE_LIMIT];
std::atomic<std::size_t> unfinishedLength{0};
std::atomic<int> breakStatus{BREAK_STATUS};

void keepStatusOnBreak(int status) { breakStatus = status; }

void noteUnfinishedPiece(std::string_view line) {
  // Emptied first: the handler never sees a line half written.
  unfinishedLength = 0;
  std::size_t length = line.size() < UNFINISHED_LINE_LIMIT ? line.size() : UNFINISHED_LINE_LIMIT;
  for (std::size_t i = 0; i < length; ++i) unfinishedLine[i] = line[i];
  unfinishedLength = length;
}

}  // namespace fdfcut
