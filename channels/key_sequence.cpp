// Reading the keys' escape sequences a byte at a time, as ECMA-48 lays
// them out: ESC [ (CSI) with parameter bytes 0x30 to 0x3F, intermediate
// bytes 0x20 to 0x2F and a final byte 0x40 to 0x7E; ESC O (SS3) likewise;
// ESC [ [ and a letter for the Linux console's F1 to F5; ESC [ M and three
// characters for xterm's mouse reports (X10's bytes, or mode 1005's UTF-8:
// a coordinate past 95 as two bytes); and the string sequences, which run
// to their terminator.
#include "channels/key_sequence.h"

namespace fdfcut {

namespace {

constexpr char BELL = '\x07';
constexpr char CANCEL = '\x18';      // CAN: ends a sequence, goes nowhere itself
constexpr char SUBSTITUTE = '\x1A';  // SUB: likewise
constexpr char DELETE = '\x7F';
constexpr char BACKSPACE = '\x08';
constexpr int NUMBER_CEILING = 1000;  // past any key's number; keeps the sum from overflowing

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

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

// The sequence under way is broken off by `byte`, which is then read as if
// nothing had come before it.
KeyAction breakOff(KeyReader& reader, char byte) {
  endKeySequence(reader);
  return readKeyByte(reader, byte);
}

// The byte after ESC: a sequence's introducer, or an Alt key.
KeyAction afterEscape(KeyReader& reader, char byte) {
  auto value = static_cast<unsigned char>(byte);
  reader = KeyReader{};
  switch (byte) {
    case '[':
    case 'O':
      reader.state = KeyState::Control;
      reader.shift3 = byte == 'O';
      return KeyAction::Incomplete;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      reader.state = KeyState::String;
      return KeyAction::Incomplete;
    case ESCAPE:
      reader.state = KeyState::Escape;  // the first one was alone
      return KeyAction::Incomplete;
    case DELETE:
    case BACKSPACE:
      return KeyAction::DeleteWordBefore;
    case 'b':
    case 'B':
      return KeyAction::WordLeft;
    case 'f':
    case 'F':
      return KeyAction::WordRight;
    default:
      break;
  }
  // Escape, then Enter or Tab: the key is what counts.
  if (isControl(value)) return readKeyByte(reader, byte);
  if (value < 0x80) return KeyAction::Nothing;  // any other Alt key
  // Alt and a character beyond ASCII: its whole UTF-8 goes.
  int more = value >= 0xF0 ? 3 : value >= 0xE0 ? 2 : value >= 0xC0 ? 1 : 0;
  if (more == 0) return KeyAction::Nothing;
  reader.state = KeyState::MetaCharacter;
  reader.left = more;
  return KeyAction::Incomplete;
}

// What a key of the keypad sends in application mode (ESC O and a final
// byte) stands for; 0 for none.
char keypadCharacter(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'n':
      return '.';
    case 'k':
      return '+';
    case 'm':
      return '-';
    case 'j':
      return '*';
    case 'o':
      return '/';
    case 'X':
      return '=';
    case 'M':
      return '\r';  // the keypad's Enter
    default:
      return 0;
  }
}

KeyAction inControl(KeyReader& reader, char byte) {
  auto value = static_cast<unsigned char>(byte);
  bool first = !reader.started;
  reader.started = true;
  if (first && !reader.shift3 && byte == '[') {
    reader.state = KeyState::LinuxFunction;
    return KeyAction::Incomplete;
  }
  if (first && !reader.shift3 && byte == 'M') {
    reader.state = KeyState::Mouse;
    reader.left = 3;
    reader.leadByte = false;
    return KeyAction::Incomplete;
  }
  if (value >= '0' && value <= '9') {
    if (reader.count < 2 && reader.numbers[reader.count] < NUMBER_CEILING)
      reader.numbers[reader.count] = reader.numbers[reader.count] * 10 + (value - '0');
    reader.numbered = true;
    return KeyAction::Incomplete;
  }
  if (value == ';') {
    ++reader.count;
    return KeyAction::Incomplete;
  }
  if (value >= 0x20 && value <= 0x3F) {
    // Other parameter and intermediate bytes: private sequences.
    reader.numbered = true;
    reader.unusual = true;
    return KeyAction::Incomplete;
  }
  if (value >= 0x40 && value <= 0x7E) {
    bool keyForm = !reader.unusual && reader.count <= 1;
    if (reader.shift3 && !reader.numbered) {
      if (char stands = keypadCharacter(byte); stands != 0) {
        endKeySequence(reader);
        reader.stands = stands;
        return KeyAction::Keypad;
      }
    }
    int modifier = reader.count >= 1 ? reader.numbers[1] : 1;
    // SS3 carries a modifier as its only number (ESC O 5 C).
    if (reader.shift3 && reader.count == 0 && reader.numbered) modifier = reader.numbers[0];
    KeyAction action = keyForm ? actionOf(byte, reader.numbers[0], modifier) : KeyAction::Nothing;
    endKeySequence(reader);
    return action;
  }
  if (byte == CANCEL || byte == SUBSTITUTE) {
    endKeySequence(reader);
    return KeyAction::Nothing;
  }
  // A control byte or a character: not a key's sequence after all.
  return breakOff(reader, byte);
}

}  // namespace

KeyAction readKeyByte(KeyReader& reader, char byte) {
  auto value = static_cast<unsigned char>(byte);
  switch (reader.state) {
    case KeyState::Ground:
      if (byte != ESCAPE) return KeyAction::Character;
      reader.state = KeyState::Escape;
      return KeyAction::Incomplete;
    case KeyState::Escape:
      return afterEscape(reader, byte);
    case KeyState::Control:
      return inControl(reader, byte);
    case KeyState::LinuxFunction:
      if (value < 0x20 || value > 0x7E) return breakOff(reader, byte);
      endKeySequence(reader);
      return KeyAction::Nothing;
    case KeyState::Mouse:
      // The report's button and position, each plus 32: a byte of any
      // value, or in mode 1005 a UTF-8 character of two bytes. A lead byte
      // that no continuation byte follows was a byte of its own.
      if (reader.leadByte) {
        reader.leadByte = false;
        bool continued = (value & 0xC0) == 0x80;
        if (--reader.left == 0) {
          endKeySequence(reader);
          return continued ? KeyAction::Nothing : readKeyByte(reader, byte);
        }
        if (continued) return KeyAction::Incomplete;
      }
      if (value >= 0xC2 && value <= 0xDF) {
        reader.leadByte = true;
        return KeyAction::Incomplete;
      }
      if (--reader.left > 0) return KeyAction::Incomplete;
      endKeySequence(reader);
      return KeyAction::Nothing;
    case KeyState::String:
      if (byte == ESCAPE) {
        reader.state = KeyState::StringEscape;
        return KeyAction::Incomplete;
      }
      if (byte == BELL || byte == CANCEL || byte == SUBSTITUTE) {
        endKeySequence(reader);
        return KeyAction::Nothing;
      }
      // No reply holds a line end: one is the user's Enter, which a string
      // left open must not swallow.
      if (byte == '\r' || byte == '\n') return breakOff(reader, byte);
      return KeyAction::Incomplete;
    case KeyState::StringEscape:
      if (byte == '\\') {
        endKeySequence(reader);
        return KeyAction::Nothing;
      }
      // The string ended at that ESC, which begins what follows.
      return afterEscape(reader, byte);
    case KeyState::MetaCharacter:
      if ((value & 0xC0) != 0x80) return breakOff(reader, byte);
      if (--reader.left > 0) return KeyAction::Incomplete;
      endKeySequence(reader);
      return KeyAction::Nothing;
  }
  return KeyAction::Character;  // not reached: every state is handled
}

}  // namespace fdfcut
