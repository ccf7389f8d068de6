#include "channels/raw_bytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace fdfcut {
namespace {

// In UTF-8, the character set of the terminals the editor serves.
class RawBytesTest : public testing::Test {
 protected:
  void SetUp() override {
    before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
      GTEST_SKIP() << "skipped: no C.UTF-8 locale here (Wine has none)";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, before.c_str()); }
  std::string before;
};

constexpr wchar_t raw(unsigned char byte) { return static_cast<wchar_t>(RAW_BYTE_BASE + byte); }

TEST_F(RawBytesTest, DecodesTheFirstCharacterOrKeepsItsByte) {
  struct DecodeCase {
    std::string bytes;
    bool final;  // no byte will follow
    wchar_t character;
    std::size_t used;  // 0: waits for more
  };
  const DecodeCase cases[] = {
      {.bytes = "ab", .final = false, .character = L'a', .used = 1},
      {.bytes = "\xC3\xA9x", .final = false, .character = 0xE9, .used = 2},  // UTF-8
      {.bytes = "\xE9"
                "a",
       .final = false,
       .character = raw(0xE9),
       .used = 1},                                                   // Latin-1
      {.bytes = "\xC3", .final = false, .character = 0, .used = 0},  // cut short
      {.bytes = "\xC3", .final = true, .character = raw(0xC3), .used = 1},
      {.bytes = std::string("\0a", 2), .final = false, .character = L'\0', .used = 1},
      {.bytes = "\x89", .final = true, .character = raw(0x89), .used = 1},  // a stray follower
  };
  for (const DecodeCase& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    DecodedCharacter decoded = decodeCharacter(row.bytes, row.final);
    EXPECT_EQ(decoded.character, row.character);
    EXPECT_EQ(decoded.used, row.used);
  }
}

TEST_F(RawBytesTest, EveryByteComesBackAsItWas) {
  // The accented letter comes as C3 A9 and as a bare E9; they decode to U+00E9 and U+DCE9, which
  // is how encoding tells them apart. The closing C3 lacks its second byte and becomes raw because
  // decodeBytes treats the end as final.
  const std::string mixed = "caf\xC3\xA9 caf\xE9 \x89\xC3";
  std::wstring text = decodeBytes(mixed);
  EXPECT_EQ(text, std::wstring(L"caf\u00E9 caf") + raw(0xE9) + L' ' + raw(0x89) + raw(0xC3));
  EXPECT_EQ(encodeCharacters(text), mixed);
}

}  // namespace
}  // namespace fdfcut
