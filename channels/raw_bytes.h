// Typed bytes as wide characters and back, losing none: the bytes decode in
// the user's locale, and a byte that does not decode there (Latin-1 typed at
// a UTF-8 terminal) becomes a code of its own in U+DC80..U+DCFF, which no
// decoded character uses, and encodes back to that very byte. A line editor
// that holds wide characters needs this, since the program opens bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fdfcut {

inline constexpr wchar_t RAW_BYTE_BASE = 0xDC00;  // + a byte of 0x80 or more that does not decode

struct DecodedCharacter {
  wchar_t character = 0;
  std::size_t used = 0;  // bytes taken; 0 when the first character is not whole yet
};

// The first character of `bytes`, which must not be empty. A character cut
// short waits for more bytes, unless `final` says none will come: then its
// first byte is a raw byte, as one that begins no character is.
DecodedCharacter decodeCharacter(std::string_view bytes, bool final);

// Every byte, in order; the last are final.
std::wstring decodeBytes(std::string_view bytes);

// The bytes the characters came from.
std::string encodeCharacters(std::wstring_view text);

}  // namespace fdfcut
