// The names the pieces are written under, and the opening and closing of
// their files, which both cuts and the report of what they made share.
#pragma once

#include <cstdint>
#include <string>

#include "channels/system_file.h"
#include "channels/text_channel.h"

namespace fdfcut {

// "pdf", the number in decimal without padding, ".fdf".
std::string pieceName(std::uint32_t pieceNumber);

// Creates the file of piece `pieceNumber` on `output`, replacing one of
// that name unless it is the file being read; from then until closePiece
// the break key says that the piece is not whole. Ends the run through
// checkIo if it cannot be created.
// REQUIRES: output is not open.
void openPiece(TextChannel& output, std::uint32_t pieceNumber, const FileIdentity& fileBeingRead);

// Closes the piece's file, with all its bytes; ends the run through checkIo
// if that fails.
void closePiece(TextChannel& output);

// Where a failure is pending while piece `pieceNumber` is written with
// bytes that may not be its form's: closes and removes its file, and has
// the failure report say so (or that it is not whole, where it stays).
// The failure stays pending, for the caller's checkIo.
void dropPieceOnFailure(TextChannel& output, std::uint32_t pieceNumber);

}  // namespace fdfcut
