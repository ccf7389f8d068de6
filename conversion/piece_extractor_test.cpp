#include "conversion/piece_extractor.h"

#include <gtest/gtest.h>

#include <vector>

#include "channels/run_end.h"
#include "tests/test_support.h"

namespace {

class PieceExtractorTest : public testing::Test {
 protected:
  void SetUp() override { takeError(); }
  ScopedTempDir dir_;
};

// Cuts the whole input the way the run does and reads the pieces back.
std::vector<std::string> cutAll(const std::string& content) {
  writeFile("in.txt", content);
  TextChannel input;
  bind(input, "in.txt");
  openForReading(input);
  std::uint32_t pieceNumber = 1;
  while (!atEnd(input)) extractPiece(input, pieceNumber++);
  close(input);
  std::vector<std::string> pieces;
  for (std::uint32_t n = 1; n < pieceNumber; ++n) pieces.push_back(readFile(pieceName(n)));
  return pieces;
}

std::string pad(std::string bytes) { return bytes + std::string(24 - bytes.size(), '\x1A'); }

TEST_F(PieceExtractorTest, CutsByHeadScanAndTail) {
  struct PieceCase {
    const char* why;
    std::string input;
    std::vector<std::string> pieces;
  };
  const std::string a19(19, 'a');
  const PieceCase cases[] = {
      {"a short input is padded with 0x1A", "ABCDE", {pad("ABCDE")}},
      {"a percent sign as 20th byte ends the scan at once", a19 + "%1234xy",
       {a19 + "%1234", pad("xy")}},
      {"a percent sign in the first 19 bytes does not end the piece",
       "%FDF-1.2\n%" + std::string(9, 'b') + "body%%EOF", {"%FDF-1.2\n%" + std::string(9, 'b') +
                                                          "body%%EOF"}},
      {"0x1A in the head is copied like any byte", "A\x1A" + std::string(18, 'b') + "c%%EOF",
       {"A\x1A" + std::string(18, 'b') + "c%%EOF"}},
      {"0x1A in the scan ends it and the tail still follows",
       a19 + "bc\x1Awxyz" + "rest", {a19 + "bc\x1Awxyz", pad("rest")}},
      {"0x1A right after a piece ends the input", a19 + "%1234\x1Anever read", {a19 + "%1234"}},
      {"a line end after the last document makes one more piece", a19 + "%%EOF\r\n",
       {a19 + "%%EOF", pad("\r\n")}},
      {"the tail reaches past the end", a19 + "%EO", {pad(a19 + "%EO")}},
  };
  for (const PieceCase& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(cutAll(row.input), row.pieces);
    EXPECT_EQ(takeError(), 0);
  }
}

TEST(PieceNameTest, NumberIsNeverPaddedNorWrapped) {
  EXPECT_EQ(pieceName(1), "pdf1.fdf");
  EXPECT_EQ(pieceName(10), "pdf10.fdf");
  EXPECT_EQ(pieceName(256), "pdf256.fdf");
  EXPECT_EQ(pieceName(4294967295u), "pdf4294967295.fdf");
}

}  // namespace
