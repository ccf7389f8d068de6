// The break report's state, shared by both hosts' handlers.
#include "channels/break_report.h"

#include <string_view>

namespace fdfcut {

// What the break tells of the piece being written, and the status it ends
// the run with.
char unfinishedName[UNFINISHED_LINE_LIMIT];
char removedLine[UNFINISHED_LINE_LIMIT];
std::atomic<std::size_t> removedLength{0};
char unfinishedLine[UNFINISHED_LINE_LIMIT];
std::atomic<std::size_t> unfinishedLength{0};
std::atomic<bool> pieceOnDisk{false};
std::atomic<int> breakStatus{BREAK_STATUS};

namespace {

std::size_t copyCut(char* to, std::string_view text, std::size_t room) {
  std::size_t length = text.size() < room ? text.size() : room;
  for (std::size_t i = 0; i < length; ++i) to[i] = text[i];
  return length;
}

}  // namespace

void keepStatusOnBreak(int status) { breakStatus = status; }

void notePieceUnderWay(std::string_view name, std::string_view removed,
                       std::string_view unfinished) {
  // Nothing stands under the name until notePieceOnDisk says so, so the
  // handler never reads a name or a line half written.
  pieceOnDisk = false;
  unfinishedName[copyCut(unfinishedName, name, UNFINISHED_LINE_LIMIT - 1)] = '\0';
  removedLength = copyCut(removedLine, removed, UNFINISHED_LINE_LIMIT);
  unfinishedLength = copyCut(unfinishedLine, unfinished, UNFINISHED_LINE_LIMIT);
}

void notePieceOnDisk(bool onDisk) { pieceOnDisk = onDisk; }

}  // namespace fdfcut
