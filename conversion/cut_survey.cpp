// Telling what the cut made. A piece is judged by the bytes the cut copies
// as they go by: the scan for leading blanks stops at the first byte of a
// form, so a piece costs a few comparisons, whatever its size.
#include "conversion/cut_survey.h"

#include "conversion/dialogue.h"
#include "conversion/piece_name.h"

namespace fdfcut {

namespace {

bool isLineSpace(char byte) { return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\t'; }

std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

}  // namespace

void seeBytes(PieceShape& shape, std::string_view bytes) {
  for (std::size_t at = 0;
       at < bytes.size() && (!shape.holdsSomething || shape.opening.size() < FORM_OPENING.size());
       ++at) {
    char byte = bytes[at];
    if (!isLineSpace(byte) && byte != '\x1A') shape.holdsSomething = true;
    bool pastLead = !shape.opening.empty() || !isLineSpace(byte);
    if (pastLead && shape.opening.size() < FORM_OPENING.size()) shape.opening += byte;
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
  if (!shape.holdsSomething) return PieceKind::NoForm;
  if (shape.opening == FORM_OPENING && shape.closing == FORM_CLOSING) return PieceKind::WholeForm;
  return PieceKind::PartOfAForm;
}

void notePiece(CutSurvey& survey, PieceKind kind) {
  std::uint32_t number = ++survey.pieces;
  if (kind == PieceKind::WholeForm)
    ++survey.wholeForms;
  else if (survey.named.size() < NAMED_PIECES_LIMIT)
    survey.named.emplace_back(number, kind);
  else
    ++survey.unnamed;
}

std::string cutWarnings(const CutSurvey& survey, std::uint32_t earlierPieces) {
  std::string lines;
  if (survey.wholeForms == 0) {
    lines += line(NO_FDF_FORM_WARNING);
  } else {
    // In piece order, as the user will open them.
    bool partsNamed = false;
    for (const auto& [number, kind] : survey.named) {
      std::string_view says = kind == PieceKind::NoForm ? HOLDS_NO_FORM : HOLDS_PART_OF_A_FORM;
      lines += line(std::string(WARNING) + pieceName(number) + std::string(says));
      partsNamed = partsNamed || kind == PieceKind::PartOfAForm;
    }
    if (survey.unnamed > 0)
      lines += line(std::string(WARNING) + std::string(AND_OTHERS_BEFORE) +
                    std::to_string(survey.unnamed) + std::string(AND_OTHERS_AFTER));
    if (partsNamed) lines += line(PERCENT_CUTS_A_FORM);
  }
  std::uint32_t earlierFirst = survey.pieces + 1;
  std::uint32_t earlierLast = survey.pieces + earlierPieces;
  if (earlierPieces == 1)
    lines += line(std::string(WARNING) + pieceName(earlierFirst) + std::string(COMES_FROM_BEFORE));
  else if (earlierPieces > 1)
    lines += line(std::string(WARNING) + pieceName(earlierFirst) + std::string(THROUGH) +
                  pieceName(earlierLast) + std::string(COME_FROM_BEFORE));
  return lines;
}

}  // namespace fdfcut
