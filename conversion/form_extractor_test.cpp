#include "conversion/form_extractor.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Inputs of a few buffers, from a file: a window that long has its last
// two thirds read ahead while the first is written, and their events
// handled after; in a form of several windows, a window after one of no
// event is written whole while its syntax is read, and cut back where an
// event shows up; an update's %%EOF has what it settles written beside
// the rest's syntax. Forms of every size, broken values, updates, bytes
// outside and streams, so that events fall in both parts, at their edges
// and in windows of many events: the pieces and the count of bytes
// outside are what the rule makes of the input in memory.
TEST(FormExtractorTest, LongWindowsCutAsTheRuleSays) {
  ScopedTempDir dir;
  std::mt19937 random(20270101);
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::string head = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj<</FDF<</Fields[";
  const std::string tail = "]>>>>endobj trailer<</Root 1 0 R>>\r\n%%EOF\r\n";
  const std::string parts[] = {
      "<</T(champ)/V(abcdefghijklmnopqrstuvwxyz 12)>>\r\n",
      "<</T(x)/V(C:\\dossier\\)>>\r\n",  // left open: a broken value
      "<</T(y)/V(fin %%EOF\r\n%FDF-1.2 colle)>>\r\n",
      "<</Length 6>>stream\r\n%%EOF(\r\nendstream\r\n",
      "<</T(z)/V<414243>>>\r\n",
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    while (input.size() < 5 * CHANNEL_BUFFER_SIZE) {
      std::string form = head;
      // Mostly small forms, now and then one of up to 4 MB, which has
      // windows of few events or none to itself.
      std::size_t fields = pick(8) == 0 || input.empty() ? 2000 + pick(80000) : pick(40);
      for (std::size_t n = 0; n < fields; ++n)
        form += parts[pick(5) == 0 ? pick(std::size(parts)) : 0];
      form += tail;
      if (pick(6) == 0) {
        // An update, now and then longer than a window: its form's bytes
        // are read again from the file once its %%EOF comes.
        form += "2 0 obj<</V(mise a jour)>>endobj\r\n";
        for (std::size_t n = pick(3) == 0 ? 20000 + pick(20000) : 0; n > 0; --n) form += parts[0];
        form += "%%EOF\r\n";
      }
      // Bytes outside, now and then past a window's end.
      if (pick(6) == 0)
        form += std::string(pick(4) == 0 ? pick(1200000) : pick(200000), 'x') + "\r\n";
      input += form;
    }
    CutSurvey survey;
    std::vector<std::string> pieces = cutForms(input, survey);
    reference::WholeForms expected = reference::wholeForms(input);
    ASSERT_EQ(pieces.size(), expected.pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k)
      ASSERT_TRUE(pieces[k] == expected.pieces[k]) << "piece " << k + 1;
    EXPECT_EQ(survey.bytesOutside, expected.outside);
    EXPECT_EQ(survey.wholeForms, static_cast<std::uint32_t>(std::count(
                                     expected.whole.begin(), expected.whole.end(), true)));
  }
}

}  // namespace
