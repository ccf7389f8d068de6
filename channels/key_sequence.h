// The escape sequences that terminals send for the keys that are not
// characters (xterm, VT220 and PuTTY, tmux and screen, the Linux console):
// none of them may become part of a typed name.
#pragma once

#include <cstddef>
#include <string_view>

namespace fdfcut {

inline constexpr char ESCAPE = '\x1B';

enum class KeyAction {
  NotASequence,  // the escape key alone or with a character (Alt-b): the editor's to take
  Incomplete,    // more bytes are needed to tell
  Nothing,       // a key that has no use in a line of one name: Up, PgDn, F5, Insert, ...
  Left,
  Right,
  WordLeft,
  WordRight,
  Home,
  End,
  Delete,
};

struct KeySequence {
  KeyAction action;
  std::size_t length;  // the bytes it takes; 1 for NotASequence, 0 for Incomplete
};

// The key whose sequence begins `bytes`.
// REQUIRES: bytes begins with ESCAPE.
KeySequence readKeySequence(std::string_view bytes);

}  // namespace fdfcut
