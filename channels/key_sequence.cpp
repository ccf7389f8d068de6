// Reading a key's escape sequence: ESC [ (CSI) with numbers, a modifier
// after a semicolon and a final byte, as ECMA-48 lays it out; ESC O (SS3)
// with one letter; ESC [ [ and a letter for the Linux console's F1 to F5.
#include "channels/key_sequence.h"

namespace fdfcut {

namespace {

constexpr std::size_t LONGEST_SEQUENCE = 16;  // past any key's; ends a runaway sequence

// The key of a cursor or editing sequence, from its final byte, its first
// number and its modifier (1 for none, 3 Alt, 5 Ctrl, ...).
KeyAction actionOf(char final, int first, int modifier) {
  bool byWord = modifier == 3 || modifier == 5;
  switch (final) {
    case 'C':
      return byWord ? KeyAction::WordRight : KeyAction::Right;
    case 'D':
      return byWord ? KeyAction::WordLeft : KeyAction::Left;
    case 'H':
      return KeyAction::Home;
    case 'F':
      return KeyAction::End;
    case '~':
      switch (first) {
        case 1:
        case 7:
          return KeyAction::Home;
        case 3:
          return KeyAction::Delete;
        case 4:
        case 8:
          return KeyAction::End;
        default:
          return KeyAction::Nothing;  // Insert, PgUp, PgDn, F5 to F20
      }
    default:
      return KeyAction::Nothing;  // Up, Down (no history), F1 to F4, the keypad
  }
}

}  // namespace

KeySequence readKeySequence(std::string_view bytes) {
  if (bytes.size() < 2) return {KeyAction::Incomplete, 0};
  char kind = bytes[1];
  if (kind != '[' && kind != 'O') return {KeyAction::NotASequence, 1};
  std::size_t at = 2;
  if (kind == '[' && at < bytes.size() && bytes[at] == '[') {
    // The Linux console's F1 to F5: one letter more.
    if (bytes.size() < 4) return {KeyAction::Incomplete, 0};
    return {KeyAction::Nothing, 4};
  }
  int numbers[2] = {0, 0};
  int count = 0;
  bool numbered = false;
  for (; at < bytes.size(); ++at) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if (at >= LONGEST_SEQUENCE) return {KeyAction::Nothing, at};
    if (byte >= '0' && byte <= '9') {
      if (count < 2 && numbers[count] < 1000) numbers[count] = numbers[count] * 10 + (byte - '0');
      numbered = true;
    } else if (byte == ';') {
      ++count;
    } else if (byte >= 0x20 && byte <= 0x3F) {
      // Other parameter and intermediate bytes: private sequences.
      numbered = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      int modifier = count >= 1 ? numbers[1] : 1;
      // SS3 carries a modifier as its only number (ESC O 5 C).
      if (kind == 'O' && count == 0 && numbered) modifier = numbers[0];
      return {actionOf(static_cast<char>(byte), numbers[0], modifier), at + 1};
    } else {
      // A control byte or a character: not a key's sequence after all.
      return {KeyAction::Nothing, at};
    }
  }
  return {KeyAction::Incomplete, 0};
}

}  // namespace fdfcut
