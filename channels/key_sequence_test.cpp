#include "channels/key_sequence.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using namespace fdfcut;

namespace {

// What a run of typed bytes comes to: the bytes typed as characters, and
// the keys that do a job.
struct Keys {
  std::string typed;
  std::vector<KeyAction> actions;
  bool operator==(const Keys&) const = default;
};

void readInto(KeyReader& reader, std::string_view bytes, Keys& keys) {
  for (char byte : bytes) {
    KeyAction action = readKeyByte(reader, byte);
    if (action == KeyAction::Character)
      keys.typed += byte;
    else if (action == KeyAction::Keypad)
      keys.typed += reader.stands;
    else if (action != KeyAction::Incomplete && action != KeyAction::Nothing)
      keys.actions.push_back(action);
  }
}

// readKeyByte takes a byte at a time and keeps its state, as both readers
// of keys feed it (the console's line, the editor's key by key): a row
// read whole stands for every way the reads may split it.
TEST(KeySequenceTest, EverySequenceIsReadWhole) {
  using enum KeyAction;
  struct KeyCase {
    const char* key;
    std::string bytes;  // typed between "A" and "B"
    Keys keys;          // of "A", the bytes, then "B"
  };
  const KeyCase cases[] = {
      {"Left and Right (xterm)", "\x1B[D\x1B[C", {"AB", {Left, Right}}},
      {"Up, Down, F1 (application mode)", "\x1BOA\x1BOB\x1BOP", {"AB", {}}},
      {"Home and End (xterm, VT220, rxvt)",
       "\x1B[H\x1B[1~\x1B[7~\x1B[F\x1B[4~\x1BOF",
       {"AB", {Home, Home, Home, End, End, End}}},
      {"Delete, Ctrl-Delete", "\x1B[3~\x1B[3;5~", {"AB", {Delete, Delete}}},
      {"Insert, PgUp, F5, F12", "\x1B[2~\x1B[5~\x1B[15~\x1B[24~", {"AB", {}}},
      {"F1 and F5 (the Linux console)", "\x1B[[A\x1B[[E", {"AB", {}}},
      {"Ctrl-Left, Alt-Right, Shift-Right",
       "\x1B[1;5D\x1B[1;3C\x1B[1;2C",
       {"AB", {WordLeft, WordRight, Right}}},
      {"Ctrl-Left (rxvt)", "\x1BO5D", {"AB", {WordLeft}}},
      {"a private reply", "\x1B[?1;2c", {"AB", {}}},
      // A key has at most two numbers and nothing private: any other
      // sequence is no key, whatever its first number and final byte.
      {"a CSI of 20 parameters, ended as Home would be",
       "\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20~",
       {"AB", {}}},
      {"Left with three numbers, or a private one", "\x1B[1;5;2D\x1B[>1D\x1B[1 D", {"AB", {}}},
      {"a CSI of 100 000 digits", "\x1B[" + std::string(100000, '7') + "~", {"AB", {}}},
      {"X10 mouse press and release", "\x1B[M !!\x1B[M#!!", {"AB", {}}},
      {"X10 mouse report past column 95", "\x1B[M \xFF\xA1", {"AB", {}}},
      {"UTF-8 mouse report (1005) past column 95", "\x1B[M \xC3\x88\xC2\xA1", {"AB", {}}},
      {"UTF-8 mouse report with a button byte over 127", "\x1B[M\xC2\xA0!!", {"AB", {}}},
      {"X10 mouse report whose last byte could lead a character", "\x1B[M !\xC8", {"AB", {}}},
      {"urxvt mouse report (1015)", "\x1B[32;100;5M", {"AB", {}}},
      {"SGR and urxvt mouse reports", "\x1B[<0;10;5M\x1B[<0;10;5m\x1B[32;10;5M", {"AB", {}}},
      {"OSC ended by BEL", "\x1B]11;rgb:0000/0000/0000\x07", {"AB", {}}},
      {"OSC ended by ST", "\x1B]11;rgb:ffff/ffff/ffff\x1B\\", {"AB", {}}},
      {"DCS, APC, PM, SOS", "\x1BP1$r0m\x1B\\\x1B_app\x1B\\\x1B^pm\x1B\\\x1BXsos\x07", {"AB", {}}},
      {"Alt-x, Alt-X, Alt-space", "\x1Bx\x1BX\x1B ", {"AB", {}}},
      {"Alt-b and Alt-f move by words",
       "\x1B"
       "b\x1B"
       "f",
       {"AB", {WordLeft, WordRight}}},
      {"Alt-Backspace (DEL and ^H)",
       "\x1B\x7F\x1B\x08",
       {"AB", {DeleteWordBefore, DeleteWordBefore}}},
      {"Alt and an accented letter", "\x1B\xC3\xA9", {"AB", {}}},
      {"Alt and a character of three or four bytes",
       "\x1B\xE2\x82\xAC\x1B\xF0\x9F\x98\x80",
       {"AB", {}}},
      {"the keypad in application mode",
       "\x1BOq\x1BOn\x1BOp\x1BOy\x1BOk\x1BOm\x1BOj\x1BOo\x1BOX\x1BOM",
       {"A1.09+-*/=\rB", {}}},
      {"Escape twice, then Alt-x", "\x1B\x1Bx", {"AB", {}}},
      {"Escape, then Enter: the Enter", "\x1B\r", {"A\rB", {}}},
      {"a sequence broken by Enter", "\x1B[1;5\r", {"A\rB", {}}},
      {"a string sequence broken by Enter", "\x1B]11;?\r", {"A\rB", {}}},
      {"a sequence broken by a character",
       "\x1B[1\xC3\xA9",
       {"A\xC3\xA9"
        "B",
        {}}},
      {"a sequence cancelled by CAN", "\x1B[1;5\x18", {"AB", {}}},
      {"a string ended by ESC and a key", "\x1B]0;t\x1B[D", {"AB", {Left}}},
  };
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(row.key);
    KeyReader reader;
    Keys keys;
    readInto(reader, "A" + row.bytes + "B", keys);
    EXPECT_EQ(keys.typed, row.keys.typed);
    EXPECT_EQ(keys.actions, row.keys.actions);
  }
}

TEST(KeySequenceTest, TheEndOfInputDropsASequenceUnderWay) {
  // The starts stop in different places: after ESC, among parameters, in a string, with two mouse
  // bytes due, and within a UTF-8 character. Without endKeySequence the x after a lone ESC would
  // be Alt-x, which types nothing.
  for (std::string_view begun : {"\x1B", "\x1B[1;", "\x1B]11;", "\x1B[M!", "\x1B\xC3"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(begun)));
    KeyReader reader;
    Keys keys;
    readInto(reader, begun, keys);
    endKeySequence(reader);
    readInto(reader, "x", keys);
    EXPECT_EQ(keys, (Keys{"x", {}}));
  }
}

}  // namespace
