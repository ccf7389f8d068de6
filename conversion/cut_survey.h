// What the cut made, for the user to hear of: which pieces are whole forms,
// which hold none, which hold part of one, and the warnings they call for.
// The cut rule stays as it is; this only tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fdfcut {

enum class PieceKind {
  WholeForm,    // after its gap bytes, begins with %FDF- and ends with %%EOF
  NoForm,       // only gap bytes
  PartOfAForm,  // anything else: a form cut in two, or what is not a form
};

inline constexpr std::string_view FORM_OPENING = "%FDF-";  // the header line's start
inline constexpr std::string_view FORM_CLOSING = "%%EOF";  // the end-of-file marker
inline constexpr std::size_t NAMED_PIECES_LIMIT = 10;      // more would bury the closing line

// The gap bytes, which real exports put between forms and no form holds
// before its %FDF-: line ends, spaces and tabs, form feeds, code 26 (the
// end of a DOS file) and whole UTF-8 byte-order marks.
inline bool isBlank(char byte) {  // those that may stand between a line's start and %FDF-
  return byte == ' ' || byte == '\t' || byte == '\f' || byte == '\x1A';
}
inline bool isGapByte(char byte) { return byte == '\r' || byte == '\n' || isBlank(byte); }
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// One byte more of the marks among gap bytes, `matched` bytes of one begun
// before it: `taken` when the byte begins, goes on with or finishes a mark;
// `dropped` bytes of the mark begun before turned out to be none.
struct MarkStep {
  bool taken;
  std::size_t dropped;
};
inline MarkStep followMark(std::size_t& matched, char byte) {
  if (byte == BYTE_ORDER_MARK[matched]) {
    matched = (matched + 1) % BYTE_ORDER_MARK.size();
    return {.taken = true, .dropped = 0};
  }
  std::size_t dropped = matched;
  matched = byte == BYTE_ORDER_MARK[0] ? 1 : 0;
  return {.taken = matched == 1, .dropped = dropped};
}

// What a piece's bytes show, gathered while they are copied: its beginning
// and its last bytes, never the piece again.
struct PieceShape {
  bool holdsSomething = false;  // a byte came that is not a gap byte
  std::size_t markBytes = 0;    // of a byte-order mark, among the gap bytes so far
  std::string opening;          // from the first byte that is not a gap byte, up to
                                // FORM_OPENING's length; empty while only those came
  std::string closing;          // the last bytes, up to FORM_CLOSING's length
};

// Takes the next bytes of the piece into account.
void seeBytes(PieceShape& shape, std::string_view bytes);

PieceKind kindOf(const PieceShape& shape);

struct CutSurvey {
  std::uint32_t pieces = 0;
  std::uint32_t wholeForms = 0;
  std::uint32_t formsBegun = 0;    // pieces that begin with FORM_OPENING after their gap bytes
  std::uint32_t partsOfForms = 0;  // pieces of kind PartOfAForm, named or not
  // The first pieces that are not whole forms, by number, up to the limit.
  std::vector<std::pair<std::uint32_t, PieceKind>> named;
  std::uint32_t unnamed = 0;  // those past the limit
  bool byWholeForms = false;  // each piece is one form: a percent sign cuts none
  // The cut stopped at a code 26 with a form after it, which no piece holds.
  bool formsAfterStop = false;
  std::uint64_t bytesOutside = 0;  // in no piece, and not gap bytes (whole-forms cut)
};

// Counts the next piece, of that kind; `begun` when it begins with a form's
// opening.
void notePiece(CutSurvey& survey, PieceKind kind, bool begun);
void notePiece(CutSurvey& survey, const PieceShape& shape);

// The lines, each with its CR LF, that tell what the cut made; empty when
// all is well. `givenName` is the input's name as the user gave it (empty
// for the standard input), for the command that cuts by whole forms.
std::string cutWarnings(const CutSurvey& survey, std::string_view givenName);

// The line that names `count` pieces left from an earlier cut, from
// number `first` on; empty when there are none.
std::string earlierPiecesWarning(std::uint32_t first, std::uint32_t count);

}  // namespace fdfcut
