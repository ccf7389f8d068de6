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
  WholeForm,    // after its leading blanks, begins with %FDF- and ends with %%EOF
  NoForm,       // only CR, LF, space, tab and 0x1A
  PartOfAForm,  // anything else: a form cut in two, or what is not a form
};

inline constexpr std::string_view FORM_OPENING = "%FDF-";  // the header line's start
inline constexpr std::string_view FORM_CLOSING = "%%EOF";  // the end-of-file marker
inline constexpr std::size_t NAMED_PIECES_LIMIT = 10;      // more would bury the closing line

// What a piece's bytes show, gathered while they are copied: its beginning
// and its last bytes, never the piece again.
struct PieceShape {
  bool holdsSomething = false;  // a byte came that is not CR, LF, space, tab or 0x1A
  std::string opening;          // from the first byte that is not CR, LF, space or tab, up to
                                // FORM_OPENING's length; empty while only those came
  std::string closing;          // the last bytes, up to FORM_CLOSING's length
};

// Takes the next bytes of the piece into account.
void seeBytes(PieceShape& shape, std::string_view bytes);

PieceKind kindOf(const PieceShape& shape);

struct CutSurvey {
  std::uint32_t pieces = 0;
  std::uint32_t wholeForms = 0;
  // The first pieces that are not whole forms, by number, up to the limit.
  std::vector<std::pair<std::uint32_t, PieceKind>> named;
  std::uint32_t unnamed = 0;  // those past the limit
};

// Counts the next piece, of that kind.
void notePiece(CutSurvey& survey, PieceKind kind);

// The lines, each with its CR LF, that tell what the cut made; empty when
// all is well. `earlierPieces` pieces left from an earlier cut run on from
// the one after the last made.
std::string cutWarnings(const CutSurvey& survey, std::uint32_t earlierPieces);

}  // namespace fdfcut
