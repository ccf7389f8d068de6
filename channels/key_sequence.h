// The escape sequences that terminals send for the keys that are not
// characters (xterm, VT220 and PuTTY, tmux and screen, the Linux console),
// the Alt keys, mouse reports and the strings a terminal sends in reply:
// none of them may become part of a typed name.
#pragma once

#include <cstdint>

namespace fdfcut {

inline constexpr char ESCAPE = '\x1B';

enum class KeyAction {
  Character,   // the byte is a typed one (a sequence it breaks off goes nowhere)
  Incomplete,  // the byte is part of a sequence that is not whole yet
  Nothing,     // a key or a report with no use in a line of one name
  Left,
  Right,
  WordLeft,   // also Alt-b
  WordRight,  // also Alt-f
  Home,
  End,
  Delete,
  DeleteWordBefore,  // Alt-Backspace
  Keypad,            // a key of the keypad in application mode: the reader's `stands`
};

enum class KeyState : std::uint8_t {
  Ground,
  Escape,         // after ESC
  Control,        // after ESC [ (CSI) or ESC O (SS3)
  LinuxFunction,  // after ESC [ [
  Mouse,          // after ESC [ M: the three characters of an X10 or UTF-8 report
  String,         // after ESC ] (OSC), P (DCS), _ (APC), ^ (PM), X (SOS)
  StringEscape,   // an ESC inside one of those: ST if a backslash follows
  MetaCharacter,  // after ESC and the first byte of a UTF-8 character
};

// What the reader knows of the sequence under way: a few bytes, whatever
// its length.
struct KeyReader {
  KeyState state = KeyState::Ground;
  bool shift3 = false;   // ESC O rather than ESC [
  bool started = false;  // a byte has followed the introducer
  int numbers[2] = {0, 0};
  int count = 0;          // semicolons so far
  bool numbered = false;  // a parameter byte has come
  bool unusual = false;   // a private parameter or an intermediate byte has come
  int left = 0;           // bytes still to come, for Mouse and MetaCharacter
  bool leadByte = false;  // Mouse: the first byte of a character of two has come
  char stands = 0;        // of the last Keypad: the character it stands for
};

// Takes the next typed byte. Sequences are read to their end however long:
// CSI and SS3 to their final byte, a mouse report after ESC [ M for three
// characters (a byte each in X10's form, one or two in xterm's UTF-8 form),
// the string sequences to BEL or ST (ESC \). A sequence is a key only in
// the forms terminals send for keys (at most two numbers, nothing private);
// the keypad in application mode is the characters and the Enter it stands
// for (Keypad, with `stands`). A C0 control byte breaks a sequence off (so
// that Enter always ends the line) and is then a typed byte itself; CAN and
// SUB cancel it.
KeyAction readKeyByte(KeyReader& reader, char byte);

// The input ended or paused: a sequence under way goes nowhere.
inline void endKeySequence(KeyReader& reader) { reader = KeyReader{}; }

}  // namespace fdfcut
