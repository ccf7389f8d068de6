#include "conversion/piece_name.h"

#include <optional>
#include <string_view>

#include "channels/break_report.h"
#include "channels/pending_error.h"
#include "channels/run_end.h"
#include "channels/system_break.h"
#include "conversion/dialogue.h"

namespace fdfcut {

std::string pieceName(std::uint32_t pieceNumber) {
  return "pdf" + std::to_string(pieceNumber) + ".fdf";
}

void openPiece(TextChannel& output, std::uint32_t pieceNumber, const FileIdentity& fileBeingRead) {
  std::string name = pieceName(pieceNumber);
  std::string removed = std::string(WARNING) + name + std::string(WAS_UNFINISHED) + "\r\n";
  std::string unfinished = std::string(WARNING) + name + std::string(IS_UNFINISHED) + "\r\n";
  bind(output, name);
  holdInterruptions();
  // Noted under the hold, before the file is made, so that a handler never
  // reads the name while it is written, and only removes the file and writes.
  notePieceUnderWay(name, removed, unfinished);
  createForWriting(output, fileBeingRead);
  notePieceOnDisk(output.mode == ChannelMode::Output);
  releaseInterruptions();
  checkIo();
}

void dropPieceOnFailure(TextChannel& output, std::uint32_t pieceNumber) {
  int number = pendingError;
  FailedOperation failure = pendingFailure;
  takeError();
  close(output);
  takeError();
  std::string name = pieceName(pieceNumber);
  holdInterruptions();
  bool removed = removeFile(name) == 0;
  notePieceOnDisk(false);
  releaseInterruptions();
  // The lines openPiece noted for the break's handlers say it.
  noteAfterFailure(removed ? std::string(removedLine, removedLength.load())
                           : std::string(unfinishedLine, unfinishedLength.load()));
  noteFailure(number, failure.operation, failure.stream, failure.file);
}

// checkIo comes before the note, so a failed close leaves the piece noted.
void closePiece(TextChannel& output) {
  close(output);
  checkIo();
  notePieceOnDisk(false);
}

}  // namespace fdfcut
