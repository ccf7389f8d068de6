#include "conversion/piece_extractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "channels/run_end.h"
#include "conversion/piece_name.h"
#include "tests/reference_forms.h"
#include "tests/test_support.h"

using namespace fdfcut;

namespace {

class PieceExtractorTest : public testing::Test {
 protected:
  void SetUp() override { takeError(); }
  ScopedTempDir dir_;
};

// Cuts the whole input the way the run does and reads the pieces back,
// with the kind the cut found for each, as the survey holds them once the
// cut is over.
std::vector<std::string> cutAll(const std::string& content, std::vector<PieceKind>* kinds = nullptr,
                                CutSurvey* surveyOut = nullptr) {
  TextChannel output;
  writeFile("in.txt", content);
  TextChannel input;
  bind(input, "in.txt");
  openForReading(input);
  std::uint32_t pieceNumber = 1;
  PieceJudge judge;
  CutSurvey survey;
  while (!atEnd(input)) pieceNumber += extractPieces(input, pieceNumber, output, judge, survey);
  close(input);
  if (kinds != nullptr) {
    kinds->assign(pieceNumber - 1, PieceKind::WholeForm);
    if (survey.unnamed == 0)
      for (const auto& [number, kind] : survey.named) (*kinds)[number - 1] = kind;
  }
  if (surveyOut != nullptr) *surveyOut = survey;
  std::vector<std::string> pieces;
  for (std::uint32_t n = 1; n < pieceNumber; ++n) pieces.push_back(readFile(pieceName(n)));
  return pieces;
}

// The rule as first written, every byte through readChar and writeChar: the
// reference that the span-wise cut must match.
std::vector<std::string> cutByteByByte(const std::string& content) {
  writeFile("in.txt", content);
  TextChannel input;
  bind(input, "in.txt");
  openForReading(input);
  TextChannel output;
  std::vector<std::string> pieces;
  while (!atEnd(input)) {
    bind(output, "reference.fdf");
    createForWriting(output);
    auto copy = [&] {
      char character = readChar(input);
      writeChar(output, character);
      return character;
    };
    char current = 0;
    for (int i = 0; i < PIECE_HEAD_LENGTH; ++i) current = copy();
    while (current != PIECE_END_MARK && current != END_OF_TEXT) current = copy();
    for (int i = 0; i < PIECE_TAIL_LENGTH; ++i) copy();
    close(output);
    pieces.push_back(readFile("reference.fdf"));
  }
  close(input);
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
      {"a percent sign as 20th byte ends the scan at once",
       a19 + "%1234xy",
       {a19 + "%1234", pad("xy")}},
      {"a percent sign in the first 19 bytes does not end the piece",
       "%FDF-1.2\n%" + std::string(9, 'b') + "body%%EOF",
       {"%FDF-1.2\n%" + std::string(9, 'b') + "body%%EOF"}},
      {"0x1A in the head is copied like any byte",
       "A\x1A" + std::string(18, 'b') + "c%%EOF",
       {"A\x1A" + std::string(18, 'b') + "c%%EOF"}},
      {"0x1A in the scan ends it and the tail still follows",
       a19 + "bc\x1Awxyz" + "rest",
       {a19 + "bc\x1Awxyz", pad("rest")}},
      {"0x1A right after a piece ends the input", a19 + "%1234\x1Anever read", {a19 + "%1234"}},
      {"a line end after the last document makes one more piece",
       a19 + "%%EOF\r\n",
       {a19 + "%%EOF", pad("\r\n")}},
      {"the tail reaches past the end", a19 + "%EO", {pad(a19 + "%EO")}},
  };
  for (const PieceCase& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(cutAll(row.input), row.pieces);
    EXPECT_EQ(takeError(), 0);
  }
}

TEST_F(PieceExtractorTest, SpanwiseCutMatchesByteByByteCut) {
  const std::size_t B = CHANNEL_BUFFER_SIZE;
  // Short inputs, inputs ending around a buffer's end, and one whose spans
  // are longer than a buffer and go to the file without being copied.
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 26; ++length) lengths.push_back(length);
  for (std::size_t length : {B - 25, B - 1, B, B + 1, B + 23, 2 * B + 19, 3 * B + 5})
    lengths.push_back(length);
  std::mt19937 random(2026);
  for (std::size_t length : lengths) {
    for (int variant = 0; variant < (length <= 26 ? 12 : 3); ++variant) {
      // %, 0x1A, CR, LF, the markers' letters and the syntax's delimiters
      // are frequent near the start, the end and every buffer boundary,
      // where the cut can go wrong, and rare elsewhere.
      std::string content(length, '\0');
      for (std::size_t i = 0; i < length; ++i) {
        std::size_t fromBoundary = std::min({i % B, B - i % B, i, length - i});
        unsigned specialOneIn = fromBoundary <= 40 ? 3 : 100000;
        const char special[] = {'%', END_OF_TEXT, '\r', '\n', 'F',  'D', '-',
                                'E', 'O',         '(',  ')',  '\\', '<'};
        char plain = static_cast<char>(random() % 256);
        if (plain == '%' || plain == END_OF_TEXT) plain = 'x';
        content[i] = random() % specialOneIn == 0 ? special[random() % std::size(special)] : plain;
      }
      SCOPED_TRACE(testing::Message() << "length " << length << ", variant " << variant);
      std::vector<std::string> reference = cutByteByByte(content);
      ASSERT_EQ(takeError(), 0);
      std::vector<PieceKind> kinds;
      ASSERT_EQ(cutAll(content, &kinds), reference);
      ASSERT_EQ(takeError(), 0);
      std::vector<PieceKind> expected = reference::pieceKinds(content, reference);
      // The survey keeps the kinds of the first pieces that are not whole.
      if (expected.size() - static_cast<std::size_t>(std::count(expected.begin(), expected.end(),
                                                                PieceKind::WholeForm)) <=
          NAMED_PIECES_LIMIT) {
        ASSERT_EQ(kinds, expected);
      }
    }
  }
}

// Inputs of a few buffers of small forms: the pieces that a buffer holds
// whole are judged on the side thread while their files are made, and
// judged again one by one where a stream's length asks for more bytes
// than the buffer holds. Whole forms and, a kind a round, values with a
// percent sign, updates, bytes outside or lengths that lie, near and
// across every buffer's end: the pieces are the rule's, the survey is
// the one the syntax makes of them, down to the pieces it names, and the
// causes are those of the cut that judges each piece as it goes.
TEST_F(PieceExtractorTest, ABufferOfPiecesIsJudgedAsOneByOne) {
  std::mt19937 random(20270102);
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  auto letters = [&](std::size_t count) {
    std::string text;
    for (std::size_t n = 0; n < count; ++n) text += static_cast<char>('a' + pick(26));
    return text;
  };
  const std::string head = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj<</FDF<</Fields[<</T(a)/V(";
  const std::string tail = ")>>]>>>>endobj trailer<</Root 1 0 R>>\r\n%%EOF\r\n";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    while (input.size() < 5 * CHANNEL_BUFFER_SIZE / 2) {
      bool special = pick(30) == 0;
      std::string form = head + letters(20 + pick(3000));
      if (special && round % 4 == 0) form += "50 % de remise";  // cut in two
      form += tail;
      if (special && round % 4 == 1) form += "2 0 obj<</V(mise a jour)>>endobj\r\n%%EOF\r\n";
      if (special && round % 4 == 2) form += "octets hors des formulaires\r\n";
      if (special && round % 4 == 3)  // often more than the rest of a buffer
        form = head + ")>>]>>>>endobj 2 0 obj<</Length " + std::to_string(100000 + pick(300000)) +
               ">>stream\r\n" + letters(100) + "\r\nendstream endobj\r\n%%EOF\r\n";
      input += form;
    }
    CutSurvey survey;
    std::vector<std::string> pieces = cutAll(input, nullptr, &survey);
    ASSERT_EQ(takeError(), 0);
    ASSERT_TRUE(pieces == cutByteByByte(input));
    std::vector<PieceKind> expected = reference::pieceKinds(input, pieces);
    std::vector<std::pair<std::uint32_t, PieceKind>> named;
    std::uint32_t whole = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (expected[k] == PieceKind::WholeForm)
        ++whole;
      else if (named.size() < NAMED_PIECES_LIMIT)
        named.emplace_back(static_cast<std::uint32_t>(k + 1), expected[k]);
    }
    EXPECT_EQ(survey.pieces, pieces.size());
    EXPECT_EQ(survey.wholeForms, whole);
    EXPECT_EQ(survey.named, named);
    EXPECT_EQ(survey.unnamed, expected.size() - whole - named.size());
    judgeBufferedPieces(false);
    CutSurvey oneByOne;
    EXPECT_TRUE(cutAll(input, nullptr, &oneByOne) == pieces);
    judgeBufferedPieces(true);
    EXPECT_EQ(survey.causes, oneByOne.causes);
    EXPECT_EQ(survey.damage, oneByOne.damage);
    EXPECT_EQ(survey.formsSeen, oneByOne.formsSeen);
  }
}

TEST(PieceNameTest, NumberIsNeverPaddedNorWrapped) {
  EXPECT_EQ(pieceName(1), "pdf1.fdf");
  EXPECT_EQ(pieceName(10), "pdf10.fdf");
  EXPECT_EQ(pieceName(256), "pdf256.fdf");
  EXPECT_EQ(pieceName(4294967295u), "pdf4294967295.fdf");
}

}  // namespace
