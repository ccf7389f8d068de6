// Cutting one piece out of the input: a fixed head, a scan up to the next
// percent sign, a fixed tail. For FDF documents whose header lines lie in the
// head, the percent sign found is the one that opens %%EOF, and the piece
// ends with that marker.
#pragma once

#include <cstdint>

#include "channels/text_channel.h"
#include "conversion/cut_survey.h"
#include "conversion/judge_beside.h"

namespace fdfcut {

inline constexpr int PIECE_HEAD_LENGTH = 20;  // covers "%FDF-1.2" and the binary comment line
inline constexpr char PIECE_END_MARK = '%';   // opens the %%EOF marker
inline constexpr int PIECE_TAIL_LENGTH = 4;   // the "%EOF" after the first percent sign

// Writes the next piece of the input to the file pieceName(pieceNumber) in the
// current directory, replacing one of that name, and closes it. The input then
// stands right after the last byte copied. Reads past the physical end copy
// END_OF_TEXT, so every piece has at least 24 bytes. Any failed read, create,
// write or close ends the run through checkIo. `output` serves every piece
// in turn, so its buffer is made once. `judge` follows the syntax under
// every byte copied and counts the piece in `survey`.
// REQUIRES: input is open for reading and not at its end; output is not open.
// Cuts the next pieces in the same way, from number `firstNumber` on, as
// many as the input's buffer holds whole (at least one); yields how many.
// Between two of them, the input stands where a piece would begin.
std::uint32_t extractPieces(TextChannel& input, std::uint32_t firstNumber, TextChannel& output,
                            PieceJudge& judge, CutSurvey& survey);

// Cuts the next pieces as extractPieces does, while `beside` judges the
// input on the side thread; yields how many.
// REQUIRES: startJudgingBeside(beside, input) was true.
std::uint32_t cutPiecesJudgedBeside(TextChannel& input, std::uint32_t firstNumber,
                                    TextChannel& output, JudgeBeside& beside);

// Judges the next piece as extractPieces would cut it, writing nothing:
// what the side thread does.
void judgePiece(TextChannel& input, std::uint32_t pieceNumber, PieceJudge& judge,
                CutSurvey& survey);

// Whether the pieces that the input's buffer holds whole are judged on the
// side thread while their files are made; on by default. Off, each piece
// is judged as it is cut: the same survey, more slowly.
void judgeBufferedPieces(bool on);

}  // namespace fdfcut
