// The head, scan and tail rule over the input's buffer: the scan looks for
// its stop with memchr and moves whole spans; the judge reads the syntax
// under each span before it leaves the buffer. What the judge finds never
// changes a byte of a piece, only how long the bytes stay in the buffer,
// so a long span goes to the piece's file while the judge reads it beside.
#include "conversion/piece_extractor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "channels/run_end.h"
#include "conversion/fdf_syntax.h"
#include "conversion/piece_name.h"
#include "conversion/side_work.h"

namespace fdfcut {

namespace {

struct PieceCopy {
  TextChannel& input;
  TextChannel& output;
  PieceJudge& judge;
  CutSurvey& survey;
  std::size_t want = MARKER_LOOKAHEAD;  // bytes the syntax needs at hand
  // Bytes from the input's read position on that the piece already has:
  // written beside the judge, which then let fewer of them leave.
  std::size_t ahead = 0;
};

std::string_view nextWindow(PieceCopy& copy) {
  std::string_view window = peekBytes(copy.input, copy.want);
  checkIo();
  copy.want = MARKER_LOOKAHEAD;
  return window;
}

// Copies the window's first `count` bytes, as far as the judge lets them
// leave the buffer; yields how many went.
std::size_t copySpan(PieceCopy& copy, std::string_view window, std::size_t count) {
  std::size_t free = 0;
  auto judge = [&] {
    free = judgeBytes(copy.judge, copy.survey, window, count, copy.input.physicalEnd, copy.want);
  };
  std::size_t from = std::min(copy.ahead, count);
  std::size_t written = from;
  if (count - from >= WORTH_BESIDE) {
    auto write = [&] { writeBytes(copy.output, window.substr(from, count - from)); };
    runAlongside(judge, write);
    written = count;
  } else {
    judge();
    if (free > from) {
      writeBytes(copy.output, window.substr(from, free - from));
      written = free;
    }
  }
  checkIo();
  skipBytes(copy.input, free);
  copy.ahead = written - free;
  return free;
}

// What reads past the physical end yield.
void copyPadding(PieceCopy& copy, std::size_t count) {
  writeBytes(copy.output, std::string(count, END_OF_TEXT));
  checkIo();
  judgePadding(copy.judge, count);
}

// Copies `count` bytes, whatever they are.
void copyExactly(PieceCopy& copy, std::size_t count) {
  while (count > 0) {
    std::string_view window = nextWindow(copy);
    if (window.empty()) return copyPadding(copy, count);
    count -= copySpan(copy, window, std::min(count, window.size()));
  }
}

// Copies up to and including the first percent sign or END_OF_TEXT, then
// the tail.
void copyThroughMark(PieceCopy& copy) {
  for (;;) {
    std::string_view window = nextWindow(copy);
    if (window.empty()) return copyPadding(copy, 1 + PIECE_TAIL_LENGTH);
    auto* stop =
        static_cast<const char*>(std::memchr(window.data(), PIECE_END_MARK, window.size()));
    // Only the stretch before the mark can hold an earlier END_OF_TEXT.
    std::size_t before =
        stop != nullptr ? static_cast<std::size_t>(stop - window.data()) : window.size();
    if (auto* eot = static_cast<const char*>(std::memchr(window.data(), END_OF_TEXT, before)))
      stop = eot;
    if (stop == nullptr) {
      copySpan(copy, window, window.size());
      continue;
    }
    auto at = static_cast<std::size_t>(stop - window.data());
    if (*stop == PIECE_END_MARK)
      copy.judge.cutAtPercent = true;
    else
      copy.judge.cutAtCode26 = true;
    copy.judge.cutAt = copy.judge.position + at;
    // The tail in the same write when it is at hand, so that a piece
    // reaches its file in one request.
    std::size_t followers = std::min<std::size_t>(PIECE_TAIL_LENGTH, window.size() - at - 1);
    std::size_t span = at + 1 + followers;
    std::size_t went = copySpan(copy, window, span);
    if (went <= at) continue;  // the stop is still ahead, to be found again
    return copyExactly(copy, PIECE_TAIL_LENGTH - (went - at - 1));
  }
}

}  // namespace

void extractPiece(TextChannel& input, std::uint32_t pieceNumber, TextChannel& output,
                  PieceJudge& judge, CutSurvey& survey) {
  openPiece(output, pieceNumber, input.identity);
  startJudgedPiece(judge, pieceNumber);
  PieceCopy copy{.input = input, .output = output, .judge = judge, .survey = survey};
  copyExactly(copy, PIECE_HEAD_LENGTH - 1);
  // Only the head's last byte is tested: a percent sign early in the head
  // belongs to the header lines and does not end the piece.
  std::string_view window = nextWindow(copy);
  char last = window.empty() ? END_OF_TEXT : window[0];
  if (last == PIECE_END_MARK || (last == END_OF_TEXT && !window.empty())) {
    (last == PIECE_END_MARK ? judge.cutAtPercent : judge.cutAtCode26) = true;
    judge.cutAt = judge.position;
  }
  copyExactly(copy, 1);
  if (last != PIECE_END_MARK && last != END_OF_TEXT)
    copyThroughMark(copy);
  else
    copyExactly(copy, PIECE_TAIL_LENGTH);
  closePiece(output);
  endJudgedPiece(judge, survey);
}

}  // namespace fdfcut
