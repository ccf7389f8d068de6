#include "channels/key_sequence.h"

#include <gtest/gtest.h>

#include <string>

using namespace fdfcut;

namespace {

TEST(KeySequenceTest, EveryKeyOfTheCommonTerminalsIsReadWhole) {
  struct KeyCase {
    const char* key;
    std::string bytes;  // the sequence, then what follows it
    KeyAction action;
    std::size_t length = 0;
  };
  const KeyCase cases[] = {
      {.key = "Left (xterm)", .bytes = "\x1B[Dx", .action = KeyAction::Left, .length = 3},
      {.key = "Right (application mode)",
       .bytes = "\x1BOCx",
       .action = KeyAction::Right,
       .length = 3},
      {.key = "Up", .bytes = "\x1B[A", .action = KeyAction::Nothing, .length = 3},
      {.key = "Down (application mode)",
       .bytes = "\x1BOB",
       .action = KeyAction::Nothing,
       .length = 3},
      {.key = "Home (xterm)", .bytes = "\x1B[H", .action = KeyAction::Home, .length = 3},
      {.key = "Home (VT220, tmux)", .bytes = "\x1B[1~", .action = KeyAction::Home, .length = 4},
      {.key = "Home (rxvt)", .bytes = "\x1B[7~", .action = KeyAction::Home, .length = 4},
      {.key = "End (application mode)", .bytes = "\x1BOF", .action = KeyAction::End, .length = 3},
      {.key = "End (VT220, tmux)", .bytes = "\x1B[4~", .action = KeyAction::End, .length = 4},
      {.key = "Delete", .bytes = "\x1B[3~", .action = KeyAction::Delete, .length = 4},
      {.key = "Insert", .bytes = "\x1B[2~x", .action = KeyAction::Nothing, .length = 4},
      {.key = "PgUp", .bytes = "\x1B[5~", .action = KeyAction::Nothing, .length = 4},
      {.key = "F5 (xterm)", .bytes = "\x1B[15~", .action = KeyAction::Nothing, .length = 5},
      {.key = "F12 (xterm)", .bytes = "\x1B[24~", .action = KeyAction::Nothing, .length = 5},
      {.key = "F1 (xterm)", .bytes = "\x1BOP", .action = KeyAction::Nothing, .length = 3},
      {.key = "F1 (Linux console)", .bytes = "\x1B[[Ax", .action = KeyAction::Nothing, .length = 4},
      {.key = "Ctrl-Left", .bytes = "\x1B[1;5D", .action = KeyAction::WordLeft, .length = 6},
      {.key = "Alt-Right", .bytes = "\x1B[1;3C", .action = KeyAction::WordRight, .length = 6},
      {.key = "Shift-Right", .bytes = "\x1B[1;2C", .action = KeyAction::Right, .length = 6},
      {.key = "Ctrl-Left (rxvt)", .bytes = "\x1BO5D", .action = KeyAction::WordLeft, .length = 4},
      {.key = "Ctrl-Delete", .bytes = "\x1B[3;5~", .action = KeyAction::Delete, .length = 6},
      {.key = "a private sequence",
       .bytes = "\x1B[?1;2c",
       .action = KeyAction::Nothing,
       .length = 7},
      {.key = "Alt-b",
       .bytes = "\x1B"
                "b",
       .action = KeyAction::NotASequence,
       .length = 1},
      {.key = "Escape twice", .bytes = "\x1B\x1B", .action = KeyAction::NotASequence, .length = 1},
      {.key = "the escape key alone, so far", .bytes = "\x1B", .action = KeyAction::Incomplete},
      {.key = "a sequence cut short", .bytes = "\x1B[1;5", .action = KeyAction::Incomplete},
      {.key = "a sequence broken by a character",
       .bytes = "\x1B[1\xC3\xA9",
       .action = KeyAction::Nothing,
       .length = 3},
      {.key = "a runaway sequence",
       .bytes = "\x1B[" + std::string(40, '1') + "~",
       .action = KeyAction::Nothing,
       .length = 16},
  };
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(row.key);
    KeySequence sequence = readKeySequence(row.bytes);
    EXPECT_EQ(sequence.action, row.action);
    EXPECT_EQ(sequence.length, row.length);
  }
}

}  // namespace
