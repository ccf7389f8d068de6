// The head, scan and tail rule. The few bytes of head and tail go one by
// one; the scan, where nearly all bytes are, moves whole spans.
#include "conversion/piece_extractor.h"

#include "channels/run_end.h"
#include "channels/system_break.h"
#include "conversion/dialogue.h"

namespace fdfcut {

namespace {

char copyChar(TextChannel& input, TextChannel& output, PieceShape& shape) {
  char character = readChar(input);
  checkIo();
  writeChar(output, character);
  checkIo();
  seeBytes(shape, std::string_view(&character, 1));
  return character;
}

void seeSpan(void* shape, std::string_view bytes) {
  seeBytes(*static_cast<PieceShape*>(shape), bytes);
}

}  // namespace

void extractPiece(TextChannel& input, std::uint32_t pieceNumber, TextChannel& output,
                  PieceShape& shape) {
  std::string name = pieceName(pieceNumber);
  // Told only by the break key: the file under that name is not whole.
  noteUnfinishedPiece(std::string(WARNING) + name + std::string(IS_UNFINISHED) + "\r\n");
  bind(output, name);
  createForWriting(output, input.identity);
  checkIo();
  char current = 0;
  for (int i = 0; i < PIECE_HEAD_LENGTH; ++i) current = copyChar(input, output, shape);
  // Only the last byte copied is tested: a percent sign early in the head
  // belongs to the header lines and does not end the piece.
  if (current != PIECE_END_MARK && current != END_OF_TEXT) {
    // The scan and the tail together, so a piece goes to its file in one write.
    copyThrough(input, output, PIECE_END_MARK, PIECE_TAIL_LENGTH, {seeSpan, &shape});
    checkIo();
  } else {
    for (int i = 0; i < PIECE_TAIL_LENGTH; ++i) copyChar(input, output, shape);
  }
  close(output);
  checkIo();
  noteUnfinishedPiece({});
}

}  // namespace fdfcut
