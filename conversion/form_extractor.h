// Cutting by whole forms: each piece is one form, from its %FDF- to the
// last %%EOF before the next form begins, whatever bytes lie between them
// (a percent sign in a value, UTF-16 text, binary streams, code 26).
#pragma once

#include "channels/text_channel.h"
#include "conversion/cut_survey.h"

namespace fdfcut {

// Writes each form of the input to pieceName(1), pieceName(2), ... in the
// current directory, replacing files of those names, and counts them in
// `survey`, with the bytes that lie outside every form and are not gap
// bytes. A form begins at the input's first %FDF-, and at every later one
// that stands at a line's start or right after a %%EOF, with only blanks
// and byte-order marks before it there. It ends after its last %%EOF and
// the one line end right after it; a form without one ends at its last
// byte that is not a gap byte, and is a part of a form. Only the physical
// end ends the input. Any failure ends the run through checkIo. `output`
// serves every piece in turn.
// REQUIRES: input is open for reading at its start; output is not open.
void cutWholeForms(TextChannel& input, TextChannel& output, CutSurvey& survey);

}  // namespace fdfcut
