// Telling what the cut made. A piece is judged by the bytes the cut copies
// as they go by: the scan for leading blanks stops at the first byte of a
// form, so a piece costs a few comparisons, whatever its size.
#include "conversion/cut_survey.h"

#include "conversion/dialogue.h"
#include "conversion/piece_name.h"

namespace fdfcut {

namespace {

std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

}  // namespace

void seeBytes(PieceShape& shape, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size() && shape.opening.size() < FORM_OPENING.size(); ++at) {
    char byte = bytes[at];
    if (!shape.holdsSomething) {
      MarkStep mark = followMark(shape.markBytes, byte);
      if (mark.dropped == 0 && (mark.taken || isGapByte(byte))) continue;
      // The start of a mark that is not one begins the piece's content.
      shape.holdsSomething = true;
      shape.opening.assign(BYTE_ORDER_MARK.substr(0, mark.dropped));
      shape.markBytes = 0;
    }
    shape.opening += byte;
  }
  std::size_t keep = FORM_CLOSING.size();
  if (bytes.size() >= keep) {
    shape.closing.assign(bytes.substr(bytes.size() - keep));
  } else {
    shape.closing.append(bytes);
    if (shape.closing.size() > keep) shape.closing.erase(0, shape.closing.size() - keep);
  }
}

PieceKind kindOf(const PieceShape& shape) {
  if (!shape.holdsSomething && shape.markBytes == 0) return PieceKind::NoForm;
  if (shape.opening == FORM_OPENING && shape.closing == FORM_CLOSING) return PieceKind::WholeForm;
  return PieceKind::PartOfAForm;
}

void notePiece(CutSurvey& survey, PieceKind kind, bool begun) {
  std::uint32_t number = ++survey.pieces;
  if (begun) ++survey.formsBegun;
  if (kind == PieceKind::PartOfAForm) ++survey.partsOfForms;
  if (kind == PieceKind::WholeForm)
    ++survey.wholeForms;
  else if (survey.named.size() < NAMED_PIECES_LIMIT)
    survey.named.emplace_back(number, kind);
  else
    ++survey.unnamed;
}

void notePiece(CutSurvey& survey, const PieceShape& shape) {
  notePiece(survey, kindOf(shape), shape.opening == FORM_OPENING);
}

std::string cutWarnings(const CutSurvey& survey, std::string_view givenName) {
  std::string lines;
  if (survey.formsBegun == 0 && !survey.formsAfterStop) {
    lines += line(NO_FDF_FORM_WARNING);
  } else {
    // In piece order, as the user will open them.
    for (const auto& [number, kind] : survey.named) {
      std::string_view says = kind == PieceKind::NoForm ? HOLDS_NO_FORM : HOLDS_PART_OF_A_FORM;
      lines += line(std::string(WARNING) + pieceName(number) + std::string(says));
    }
    if (survey.unnamed > 0)
      lines += line(std::string(WARNING) + std::string(AND_OTHERS_BEFORE) +
                    std::to_string(survey.unnamed) + std::string(AND_OTHERS_AFTER));
    bool percentCut = !survey.byWholeForms && survey.partsOfForms > 0;
    if (percentCut) lines += line(PERCENT_CUTS_A_FORM);
    if (survey.formsAfterStop) lines += line(CODE_26_STOPPED_THE_CUT);
    // The way out, once, after what calls for it.
    if (percentCut || survey.formsAfterStop)
      lines += line(std::string(WHOLE_FORMS_COMMAND) +
                    (givenName.empty() ? "" : " " + std::string(givenName)));
    if (survey.bytesOutside > 0)
      lines += line(std::string(WARNING) + std::to_string(survey.bytesOutside) +
                    std::string(BYTES_OUTSIDE_FORMS));
  }
  return lines;
}

std::string earlierPiecesWarning(std::uint32_t first, std::uint32_t count) {
  if (count == 0) return {};
  if (count == 1)
    return line(std::string(WARNING) + pieceName(first) + std::string(COMES_FROM_BEFORE));
  return line(std::string(WARNING) + pieceName(first) + std::string(THROUGH) +
              pieceName(first + count - 1) + std::string(COME_FROM_BEFORE));
}

}  // namespace fdfcut
