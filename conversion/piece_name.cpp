#include "conversion/piece_name.h"

namespace fdfcut {

std::string pieceName(std::uint32_t pieceNumber) {
  return "pdf" + std::to_string(pieceNumber) + ".fdf";
}

}  // namespace fdfcut
