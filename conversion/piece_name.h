// The names the pieces are written under, which the cut and the report of
// what it made share.
#pragma once

#include <cstdint>
#include <string>

namespace fdfcut {

// "pdf", the number in decimal without padding, ".fdf".
std::string pieceName(std::uint32_t pieceNumber);

}  // namespace fdfcut
