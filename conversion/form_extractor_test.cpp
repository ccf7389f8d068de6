#include "conversion/form_extractor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "channels/run_end.h"
#include "conversion/piece_name.h"
#include "tests/reference_forms.h"
#include "tests/test_support.h"

using namespace fdfcut;

namespace {

// Cuts the input by whole forms as the run does and reads the pieces back.
std::vector<std::string> cutForms(const std::string& content, CutSurvey& survey) {
  writeFile("in.txt", content);
  TextChannel input;
  bind(input, "in.txt");
  openForReading(input);
  TextChannel output;
  cutWholeForms(input, output, survey);
  close(input);
  std::vector<std::string> pieces;
  for (std::uint32_t n = 1; n <= survey.pieces; ++n) pieces.push_back(readFile(pieceName(n)));
  return pieces;
}

// Random forms, whatever bytes their values hold, joined with random gaps:
// every form comes back as it was, and what the reference makes of the
// same input is what the cut makes.
TEST(FormExtractorTest, GivesBackEveryFormOfAnyJoin) {
  ScopedTempDir dir;
  std::mt19937 random(20261224);
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::string valueBytes[] = {"a",    "%",  "%%EOF", "\x1A",         std::string(1, '\0'),
                                    "\r",   "\n", " ",     "\xEF\xBB\xBF", "\xFE\xFF\x04\x1A",
                                    "%FDF", "\f", "\xFF"};
  const std::string gapBytes[] = {"\r\n", "\n", "\r", " ", "\t", "\f", "\x1A", "\xEF\xBB\xBF"};
  const std::string lineEnds[] = {"\r\n", "\n", "\r", ""};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    std::vector<std::string> forms;
    for (std::size_t count = 1 + pick(5); forms.size() < count;) {
      std::string value;
      for (std::size_t n = pick(40); n > 0; --n) value += valueBytes[pick(std::size(valueBytes))];
      std::string form = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj<</FDF<</Fields[<</T(a)/V(" +
                         value + ")>>]>>>>endobj trailer<</Root 1 0 R>>\r\n%%EOF";
      std::string lineEnd = lineEnds[pick(std::size(lineEnds))];
      std::string gap;
      for (std::size_t n = pick(4); n > 0; --n) gap += gapBytes[pick(std::size(gapBytes))];
      // A line end in the gap right after the marker would be the form's own.
      if ((lineEnd.empty() && !gap.empty() && (gap[0] == '\r' || gap[0] == '\n')) ||
          (lineEnd == "\r" && !gap.empty() && gap[0] == '\n'))
        gap = " " + gap;
      forms.push_back(form + lineEnd);
      input += forms.back() + gap;
    }
    CutSurvey survey;
    EXPECT_EQ(cutForms(input, survey), forms);
    EXPECT_EQ(survey.wholeForms, forms.size());
    EXPECT_EQ(survey.bytesOutside, 0u);
    EXPECT_EQ(reference::wholeForms(input).pieces, forms) << "the reference itself";
  }
}

}  // namespace
