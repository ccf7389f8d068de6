// The head, scan and tail rule over the input's buffer: the scan looks for
// its stop with memchr and moves whole spans; the judge reads the syntax
// under each span before it leaves the buffer. What the judge finds never
// changes a byte of a piece, only how long the bytes stay in the buffer,
// so a long span goes to the piece's file while the judge reads it beside,
// and the pieces that the buffer holds whole have their files made while
// the judge reads them all beside. From a file, the judge can even do
// without the buffer: it reads the file again on the side thread, and the
// pieces are only cut here.
#include "conversion/piece_extractor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "channels/run_end.h"
#include "conversion/fdf_syntax.h"
#include "conversion/judge_beside.h"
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
  bool writes = true;  // false: the piece is on the disk already, only judged again
  // Set where the side thread judges the input on its own: the pieces are
  // then only cut here.
  JudgeBeside* beside = nullptr;
};

std::string_view nextWindow(PieceCopy& copy) {
  std::string_view window = peekBytes(copy.input, copy.want);
  checkIo();
  if (copy.beside != nullptr) noteCutProgress(*copy.beside, copy.input);
  copy.want = MARKER_LOOKAHEAD;
  return window;
}

// Copies the window's first `count` bytes, as far as the judge lets them
// leave the buffer; yields how many went.
std::size_t copySpan(PieceCopy& copy, std::string_view window, std::size_t count) {
  if (copy.beside != nullptr) {
    writeBytes(copy.output, window.substr(0, count));
    checkIo();
    skipBytes(copy.input, count);
    return count;
  }
  std::size_t free = 0;
  auto judge = [&] {
    free = judgeBytes(copy.judge, copy.survey, window, count, copy.input.physicalEnd, copy.want);
  };
  std::size_t from = copy.writes ? std::min(copy.ahead, count) : count;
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
  if (copy.writes) writeBytes(copy.output, std::string(count, END_OF_TEXT));
  checkIo();
  if (copy.beside == nullptr) judgePadding(copy.judge, count);
}

// Copies `count` bytes, whatever they are.
void copyExactly(PieceCopy& copy, std::size_t count) {
  while (count > 0) {
    std::string_view window = nextWindow(copy);
    if (window.empty()) return copyPadding(copy, count);
    count -= copySpan(copy, window, std::min(count, window.size()));
  }
}

// Where the scan stops in `bytes`: the first percent sign or END_OF_TEXT;
// none when neither is there.
const char* findStop(std::string_view bytes) {
  auto* stop = static_cast<const char*>(std::memchr(bytes.data(), PIECE_END_MARK, bytes.size()));
  // Only the stretch before the mark can hold an earlier END_OF_TEXT.
  std::size_t before =
      stop != nullptr ? static_cast<std::size_t>(stop - bytes.data()) : bytes.size();
  if (auto* eot = static_cast<const char*>(std::memchr(bytes.data(), END_OF_TEXT, before)))
    return eot;
  return stop;
}

// Copies up to and including the first percent sign or END_OF_TEXT, then
// the tail.
void copyThroughMark(PieceCopy& copy) {
  for (;;) {
    std::string_view window = nextWindow(copy);
    if (window.empty()) return copyPadding(copy, 1 + PIECE_TAIL_LENGTH);
    const char* stop = findStop(window);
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

// Cuts the next piece, as numbered, with the judge under every byte.
void cutPiece(PieceCopy& copy, std::uint32_t pieceNumber) {
  PieceJudge& judge = copy.judge;
  const bool judges = copy.beside == nullptr;
  if (copy.writes) openPiece(copy.output, pieceNumber, copy.input.identity);
  if (judges) startJudgedPiece(judge, pieceNumber);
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
  if (copy.writes) closePiece(copy.output);
  if (judges) endJudgedPiece(judge, copy.survey);
}

// A piece that lies whole in the window, where the rule alone puts it:
// window offsets of its start, of the byte the scan stopped at and of
// its end.
struct PlannedPiece {
  std::size_t start = 0;
  std::size_t stop = 0;
  std::size_t end = 0;
};

// How far a piece's stop is looked for: a longer piece goes one by one,
// where its scan is not made twice, and its span goes beside on its own.
constexpr std::size_t PLAN_REACH = 64 * 1024;

// Up to `room` pieces that follow one another from the window's start, as
// long as each ends a marker's length or more before the window's end.
std::size_t planPieces(std::string_view window, PlannedPiece* plan, std::size_t room) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < room && window.size() - at > PIECE_HEAD_LENGTH && window[at] != END_OF_TEXT) {
    PlannedPiece piece{.start = at};
    char last = window[at + PIECE_HEAD_LENGTH - 1];
    if (last == PIECE_END_MARK || last == END_OF_TEXT) {
      piece.stop = at + PIECE_HEAD_LENGTH - 1;
    } else {
      std::string_view rest = window.substr(at + PIECE_HEAD_LENGTH, PLAN_REACH);
      const char* stop = findStop(rest);
      if (stop == nullptr) break;
      piece.stop = at + PIECE_HEAD_LENGTH + static_cast<std::size_t>(stop - rest.data());
    }
    piece.end = piece.stop + 1 + PIECE_TAIL_LENGTH;
    if (piece.end + MARKER_LOOKAHEAD > window.size()) break;
    plan[count++] = piece;
    at = piece.end;
  }
  return count;
}

// Judges the planned pieces as cutPiece would, call for call; false where
// the syntax needed bytes past the window, the judge then half way.
bool judgePlanned(PieceJudge& judge, CutSurvey& survey, std::string_view window, bool last,
                  const PlannedPiece* plan, std::size_t count, std::uint32_t firstNumber) {
  auto take = [&](std::size_t from, std::size_t bytes) {
    std::size_t want = 0;
    return judgeBytes(judge, survey, window.substr(from), bytes, last, want) == bytes;
  };
  for (std::size_t k = 0; k < count; ++k) {
    const PlannedPiece& piece = plan[k];
    const std::size_t head = piece.start + PIECE_HEAD_LENGTH;
    startJudgedPiece(judge, firstNumber + static_cast<std::uint32_t>(k));
    if (!take(piece.start, PIECE_HEAD_LENGTH - 1)) return false;
    // Where the scan stopped, with judge.position at the window's byte `at`.
    auto cutHere = [&](std::size_t at) {
      (window[piece.stop] == PIECE_END_MARK ? judge.cutAtPercent : judge.cutAtCode26) = true;
      judge.cutAt = judge.position + (piece.stop - at);
    };
    if (piece.stop < head) cutHere(head - 1);
    if (!take(head - 1, 1)) return false;
    if (piece.stop >= head) cutHere(head);
    if (!take(head, piece.end - head)) return false;
    endJudgedPiece(judge, survey);
  }
  return true;
}

// Fewest pieces, or bytes, that a window's pieces need for the side
// thread to judge them while their files are made: waking it takes as
// long as making a few files.
constexpr std::size_t FEW_PIECES = 8;
constexpr std::size_t PLAN_ROOM = 256;

bool batchesOn = true;

// Makes the files of the planned pieces.
void writePlanned(TextChannel& input, std::uint32_t firstNumber, TextChannel& output,
                  std::string_view window, const PlannedPiece* plan, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const PlannedPiece& piece = plan[k];
    openPiece(output, firstNumber + static_cast<std::uint32_t>(k), input.identity);
    writeBytes(output, window.substr(piece.start, piece.end - piece.start));
    checkIo();
    closePiece(output);
  }
}

}  // namespace

std::uint32_t extractPieces(TextChannel& input, std::uint32_t firstNumber, TextChannel& output,
                            PieceJudge& judge, CutSurvey& survey) {
  PieceCopy copy{.input = input, .output = output, .judge = judge, .survey = survey};
  std::string_view window = nextWindow(copy);
  PlannedPiece plan[PLAN_ROOM];
  std::size_t count = batchesOn ? planPieces(window, plan, PLAN_ROOM) : 0;
  if (count == 0 || (count < FEW_PIECES && plan[count - 1].end < WORTH_BESIDE)) {
    cutPiece(copy, firstNumber);
    return 1;
  }
  // The files are made here while the side thread judges their bytes:
  // what it finds never changes a byte of them. Where it needed more
  // bytes than the window holds, the pieces are judged again as the
  // single cut does, with the window moving on.
  PieceJudge judgeBefore = judge;
  CutSurvey surveyBefore = survey;
  bool judged = false;
  bool last = input.physicalEnd;
  auto judgeAll = [&] {
    judged = judgePlanned(judge, survey, window, last, plan, count, firstNumber);
  };
  auto writeAll = [&] { writePlanned(input, firstNumber, output, window, plan, count); };
  runAlongside(judgeAll, writeAll);
  if (judged) {
    skipBytes(input, plan[count - 1].end);
    return static_cast<std::uint32_t>(count);
  }
  judge = std::move(judgeBefore);
  survey = std::move(surveyBefore);
  PieceCopy again{
      .input = input, .output = output, .judge = judge, .survey = survey, .writes = false};
  for (std::size_t k = 0; k < count; ++k)
    cutPiece(again, firstNumber + static_cast<std::uint32_t>(k));
  return static_cast<std::uint32_t>(count);
}

std::uint32_t cutPiecesJudgedBeside(TextChannel& input, std::uint32_t firstNumber,
                                    TextChannel& output, JudgeBeside& beside) {
  PieceJudge unused;
  CutSurvey none;
  PieceCopy copy{
      .input = input, .output = output, .judge = unused, .survey = none, .beside = &beside};
  std::string_view window = nextWindow(copy);
  PlannedPiece plan[PLAN_ROOM];
  std::size_t count = planPieces(window, plan, PLAN_ROOM);
  if (count == 0) {
    cutPiece(copy, firstNumber);
    return 1;
  }
  writePlanned(input, firstNumber, output, window, plan, count);
  skipBytes(input, plan[count - 1].end);
  return static_cast<std::uint32_t>(count);
}

void judgePiece(TextChannel& input, std::uint32_t pieceNumber, PieceJudge& judge,
                CutSurvey& survey) {
  // Nothing written, and an input whose refills never fail: the checks on
  // the way never end the run from the side thread.
  TextChannel none;
  PieceCopy copy{.input = input, .output = none, .judge = judge, .survey = survey, .writes = false};
  cutPiece(copy, pieceNumber);
}

void judgeBufferedPieces(bool on) { batchesOn = on; }

}  // namespace fdfcut
