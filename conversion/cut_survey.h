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

#include "conversion/fdf_syntax.h"

namespace fdfcut {

enum class PieceKind {
  WholeForm,    // one form, from the %FDF- to the last %%EOF that the syntax sees
  NoForm,       // only gap bytes, or bytes outside every form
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

// Whether a piece holds anything but gap bytes, gathered while its bytes
// are copied: only the first bytes up to one that is not a gap byte count.
struct PieceShape {
  bool holdsSomething = false;  // a byte came that is not a gap byte
  std::size_t markBytes = 0;    // of a byte-order mark, among the gap bytes so far
};

// Takes the next bytes of the piece into account.
void seeBytes(PieceShape& shape, std::string_view bytes);

bool holdsOnlyGapBytes(const PieceShape& shape);

// Why the default cut made a piece that is not its whole form.
enum CutCause : std::uint16_t {
  PERCENT_IN_A_VALUE = 1,    // a % in a literal or hex string
  PERCENT_IN_A_STREAM = 2,   // a % in a stream's data
  MARKER_IN_A_VALUE = 4,     // a %%EOF in a string or a stream
  COMMENT_IN_A_FORM = 8,     // a % that opens a comment other than %%EOF
  UPDATE_AFTER_MARKER = 16,  // an incremental update after the form's first %%EOF
  MISSING_MARKER = 32,       // a form without %%EOF runs into the next one
  BYTES_BEFORE_FORM = 64,    // bytes after a form fill a head that reaches the next one
  CODE_26_IN_A_FORM = 128,   // a byte 0x1A inside a form ended a piece early
};

struct CutSurvey {
  std::uint32_t pieces = 0;
  std::uint32_t wholeForms = 0;
  std::uint32_t formsSeen = 0;     // forms that the syntax finds, in pieces or not
  std::uint32_t partsOfForms = 0;  // pieces of kind PartOfAForm, named or not
  // The first pieces that are not whole forms, by number, up to the limit.
  std::vector<std::pair<std::uint32_t, PieceKind>> named;
  std::uint32_t unnamed = 0;  // those past the limit
  bool byWholeForms = false;  // each piece is one form: a percent sign cuts none
  // The cut stopped at a code 26 with a form after it, which no piece holds.
  bool formsAfterStop = false;
  std::uint64_t bytesOutside = 0;  // in no piece, and not gap bytes (whole-forms cut)
  std::uint16_t causes = 0;        // CutCause, of every piece that is not its whole form
  std::uint8_t damage = 0;         // FormDamage, of every form that the syntax found broken
  std::string inputStart;  // its first INPUT_SIGN_LENGTH bytes: what it is, where no form is seen
};

// Keeps what `bytes`, the input from `position` on, hold of its start.
void noteInputStart(CutSurvey& survey, std::uint64_t position, std::string_view bytes);

// Counts the next piece, of that kind.
void notePiece(CutSurvey& survey, PieceKind kind);

// A piece counted as a whole form, or as none, turned out to be part of
// one: `was` says which.
void reviseToPartOfAForm(CutSurvey& survey, std::uint32_t number,
                         PieceKind was = PieceKind::WholeForm);

// The lines, each with its CR LF, that tell what the cut made; empty when
// all is well. `givenName` is the input's name as the user gave it (empty
// for the standard input), for the command that cuts by whole forms,
// quoted for the host's shell as `quoting` says.
enum class ShellQuoting { Posix, Cmd };
std::string cutWarnings(const CutSurvey& survey, std::string_view givenName, ShellQuoting quoting);

// The name as a word of that shell's command line, which runs nothing
// and expands nothing; empty where no quoting makes it safe.
std::string quotedForShell(std::string_view name, ShellQuoting quoting);

// Follows the forms' syntax under the default cut's pieces, to judge each
// one as its last byte goes by.
struct PieceJudge {
  FdfSyntax syntax{};
  std::uint64_t position = 0;  // the input offset of the cut's next byte
  // The current form, as far as the syntax has read.
  bool inForm = false;
  bool formClosed = false;  // it has a %%EOF
  std::uint64_t lastClosingEnd = 0;
  FormDamageLedger damage{};
  // The piece being cut.
  std::uint32_t number = 0;
  std::uint64_t pieceStart = 0;
  std::uint32_t openings = 0;
  std::uint64_t firstOpening = 0;  // of the forms that begin in it
  bool startedClean = false;       // no part of an earlier form can be in it
  PieceShape shape{};
  bool closings = false;      // a %%EOF that the syntax sees is in it
  bool cutAtPercent = false;  // the scan stopped at a percent sign, at cutAt
  bool cutAtCode26 = false;   // or at a byte 0x1A there
  std::uint64_t cutAt = 0;
  bool cutJudged = false;
  bool markerCutPending = false;  // a %%EOF in a string at cutAt, which may end a broken form
  std::uint16_t cutCause = 0;
  // A piece that ended with its form's %%EOF: whole unless another %%EOF
  // of the same form comes, or the form turns out broken.
  std::uint32_t candidate = 0;
  std::uint64_t candidateEnd = 0;
  // Pieces after the form's last %%EOF that hold more than gap bytes: none
  // of a form, unless another %%EOF of the form comes after them (an
  // update). Those among the named ones, by number; the count of all.
  std::vector<std::uint32_t> afterMarkerNamed;
  std::uint32_t afterMarker = 0;
  std::uint16_t afterMarkerCauses = 0;
};

void startJudgedPiece(PieceJudge& judge, std::uint32_t number);

// Takes in the first `count` bytes of `window`, the input from
// judge.position on, as the cut copies them (`padding` bytes read past
// the physical end only count for the piece's shape). Yields how many of
// them may leave the buffer now; fewer when the syntax needs `want` bytes
// at hand from there.
std::size_t judgeBytes(PieceJudge& judge, CutSurvey& survey, std::string_view window,
                       std::size_t count, bool last, std::size_t& want);
void judgePadding(PieceJudge& judge, std::size_t padding);

// The piece has all its bytes: counts it, of the kind they make it.
void endJudgedPiece(PieceJudge& judge, CutSurvey& survey);

// The cut is over; `physicalEnd`: it reached the input's end, where a
// string or stream still open leaves its form broken.
void endJudging(PieceJudge& judge, CutSurvey& survey, bool physicalEnd);

// The line that names `count` pieces left from an earlier cut, from
// number `first` on; empty when there are none.
std::string earlierPiecesWarning(std::uint32_t first, std::uint32_t count);

}  // namespace fdfcut
