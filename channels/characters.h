// Counting characters in the UTF-8 that names are held in. A byte that
// continues no character (Latin-1 from a pipe) counts as one of its own, so
// that any bytes can be counted and cut.
#pragma once

#include <cstddef>
#include <string_view>

namespace fdfcut {

// Whether the byte begins a character: it is not a UTF-8 continuation byte.
inline bool beginsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

inline std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) count += beginsCharacter(byte) ? 1 : 0;
  return count;
}

// How many leading bytes of `text` its first `limit` characters take.
inline std::size_t bytesOfCharacters(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (beginsCharacter(text[at]) && count++ == limit) return at;
  }
  return text.size();
}

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Writes the UTF-8 of `code` to `bytes`; yields how many.
inline std::size_t encodeUtf8(char32_t code, char bytes[4]) {
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | code >> 6);
    bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | code >> 12);
    bytes[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | code >> 18);
  bytes[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
  bytes[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

}  // namespace fdfcut
