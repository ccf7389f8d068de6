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
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, before.c_str()); }
  std::string before;
};

constexpr wchar_t raw(unsigned char byte) { return static_cast<wchar_t>(RAW_BYTE_BASE + byte); }

TEST_F(RawBytesTest, DecodesTheFirstCharacterOrKeepsItsByte) {
  struct DecodeCase {
    const char* why;
    std::string bytes;
    bool final;
    wchar_t character;
    std::size_t used;
  };
  const DecodeCase cases[] = {
      {.why = "ASCII", .bytes = "ab", .final = false, .character = L'a', .used = 1},
      {.why = "E acute in UTF-8",
       .bytes = "\xC3\xA9x",
       .final = false,
       .character = 0xE9,
       .used = 2},
      {.why = "E acute in Latin-1 begins no character",
       .bytes = "\xE9"
                "a",
       .final = false,
       .character = raw(0xE9),
       .used = 1},
      {.why = "a sequence cut short waits",
       .bytes = "\xC3",
       .final = false,
       .character = 0,
       .used = 0},
      {.why = "a sequence cut short at the end is its bytes",
       .bytes = "\xC3",
       .final = true,
       .character = raw(0xC3),
       .used = 1},
      {.why = "a NUL is one byte",
       .bytes = std::string("\0a", 2),
       .final = false,
       .character = L'\0',
       .used = 1},
      {.why = "a stray continuation byte",
       .bytes = "\x89",
       .final = true,
       .character = raw(0x89),
       .used = 1},
  };
  for (const DecodeCase& row : cases) {
    SCOPED_TRACE(row.why);
    DecodedCharacter decoded = decodeCharacter(row.bytes, row.final);
    EXPECT_EQ(decoded.character, row.character);
    EXPECT_EQ(decoded.used, row.used);
  }
}

TEST_F(RawBytesTest, EveryByteComesBackAsItWas) {
  const std::string mixed = "caf\xC3\xA9 caf\xE9 \x89\xC3";
  std::wstring text = decodeBytes(mixed);
  EXPECT_EQ(text, std::wstring(L"caf\u00E9 caf") + raw(0xE9) + L' ' + raw(0x89) + raw(0xC3));
  EXPECT_EQ(encodeCharacters(text), mixed);
}

}  // namespace
}  // namespace fdfcut
