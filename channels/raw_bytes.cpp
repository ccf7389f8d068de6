/*
 * Decodes bytes one character at a time with mbrtowc and encodes them with wcrtomb, so both
 * directions need the same LC_CTYPE locale. Bytes that do not decode pass through rawByte's codes,
 * which encodeCharacters turns back into single bytes without asking the locale.
 */
#include "channels/raw_bytes.h"

#include <climits>
#include <cwchar>

namespace fdfcut {

namespace {

constexpr std::size_t NO_CHARACTER = static_cast<std::size_t>(-1);
constexpr std::size_t CUT_SHORT = static_cast<std::size_t>(-2);

DecodedCharacter rawByte(char byte) {
  // Where char is signed, 0xE9 is -23 and would give 0xDBE9; through unsigned char it gives
  // 0xDCE9.
  return {static_cast<wchar_t>(RAW_BYTE_BASE + static_cast<unsigned char>(byte)), 1};
}

}  // namespace

DecodedCharacter decodeCharacter(std::string_view bytes, bool final) {
  wchar_t wide = 0;
  // Fresh on each call: a cut character is not remembered, so its bytes must be passed again with
  // the new ones.
  std::mbstate_t state{};
  std::size_t used = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
  if (used == NO_CHARACTER) return rawByte(bytes[0]);
  if (used == CUT_SHORT) return final ? rawByte(bytes[0]) : DecodedCharacter{};
  return {wide, used == 0 ? 1 : used};  // 0: a NUL, one byte
}

std::wstring decodeBytes(std::string_view bytes) {
  std::wstring text;
  while (!bytes.empty()) {
    // Being final, it takes at least one byte, so the loop ends.
    DecodedCharacter next = decodeCharacter(bytes, true);
    text += next.character;
    bytes.remove_prefix(next.used);
  }
  return text;
}

std::string encodeCharacters(std::wstring_view text) {
  std::string bytes;
  std::mbstate_t state{};
  for (wchar_t character : text) {
    if (character >= RAW_BYTE_BASE + 0x80 && character <= RAW_BYTE_BASE + 0xFF) {
      bytes += static_cast<char>(character - RAW_BYTE_BASE);
      continue;
    }
    char encoded[MB_LEN_MAX];
    std::size_t length = std::wcrtomb(encoded, character, &state);
    if (length == NO_CHARACTER) {
      state = {};
      continue;  // not reached: every character came from bytes
    }
    bytes.append(encoded, length);
  }
  return bytes;
}

}  // namespace fdfcut
