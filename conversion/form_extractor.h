// Cutting by whole forms: each piece is one form, from its %FDF- to the
// last %%EOF before the next form begins, whatever bytes lie between them
// (a percent sign in a value, UTF-16 text, binary streams, code 26).
#pragma once

#include <cstdint>

#include "channels/text_channel.h"
#include "conversion/cut_survey.h"

namespace fdfcut {

// Through a pipe, how far past what is known to be a form's the cut
// writes into its piece, waiting for a %%EOF that would make it the
// form's: an update whose %%EOF ends further than this past the form's
// end (its last %%EOF and the line end after it) is counted outside the
// forms, however the pipe's writes came.
inline constexpr std::uint64_t WRITE_AHEAD_LIMIT = 16u << 20;

// Writes each form of the input to pieceName(1), pieceName(2), ... in the
// current directory, replacing files of those names, and counts them in
// `survey`, with the bytes that lie outside every form and are not gap
// bytes. A form begins at the input's first %FDF-, and at every later
// %FDF- comment that the syntax sees, wherever it stands on its line (or
// at a line-start header that a broken string or stream runs over). It
// ends after the last %%EOF that the syntax sees before the next form, and
// the one line end right after it; a form without one ends at its last
// byte that is not a gap byte, and is a part of a form. Only the physical
// end ends the input. Any failure ends the run through checkIo, and leaves
// no piece holding bytes that are not its form's. `output` serves every
// piece in turn.
// REQUIRES: input is open for reading at its start; output is not open.
void cutWholeForms(TextChannel& input, TextChannel& output, CutSurvey& survey);

// How many pieces cutWholeForms would make of the input, which it reads to
// its end; any failure ends the run through checkIo.
// REQUIRES: input is open for reading at its start.
std::uint32_t countWholeForms(TextChannel& input);

}  // namespace fdfcut
