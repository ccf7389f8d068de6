#include "conversion/cut_survey.h"

#include <gtest/gtest.h>

#include "tests/reference_forms.h"
#include "tests/test_support.h"

using namespace fdfcut;

namespace {

TEST(CutSurveyTest, GapBytesAloneWhateverTheirSpans) {
  struct GapCase {
    const char* why;
    std::string piece;
    bool onlyGap;
  };
  const GapCase cases[] = {
      {"a line end padded with 0x1A", "\r\n" + std::string(22, '\x1A'), true},
      {"blanks of every kind", " \t\r\n\x1A \t", true},
      {"a byte-order mark alone", "\r\n\xEF\xBB\xBF", true},
      {"half a byte-order mark is something", "\r\n\xEF\xBB", false},
      {"half a mark before a form", "\xEF\xBB%FDF-1.2 %%EOF", false},
      {"a form after blanks", "\r\n \t%FDF-1.2 body %%EOF", false},
  };
  for (const GapCase& row : cases) {
    SCOPED_TRACE(row.why);
    // Holds the row's expectation against the reference first; a mismatch leaves the test here, so
    // a wrong row is not blamed on seeBytes.
    ASSERT_EQ(reference::pastGap(row.piece, 0, row.piece.size()) == row.piece.size(), row.onlyGap)
        << "the reference itself";
    // Every split into single bytes and a span, as the head, the scan and
    // the tail hand them over.
    for (std::size_t split = 0; split <= row.piece.size(); ++split) {
      // Fresh for each split, as holdsSomething never falls back to false. markBytes carries a
      // mark across calls: "\r\n\xEF\xBB\xBF" split at 3 leaves it at 1, and the span brings it
      // back to 0.
      PieceShape shape;
      for (std::size_t i = 0; i < split; ++i) seeBytes(shape, row.piece.substr(i, 1));
      // Empty at the last split, which must change nothing.
      seeBytes(shape, std::string_view(row.piece).substr(split));
      EXPECT_EQ(holdsOnlyGapBytes(shape), row.onlyGap) << "split at " << split;
    }
  }
}

// The way out is pasted into a shell: it must name the file and run nothing.
TEST(CutSurveyTest, QuotesTheNameForTheHostsShell) {
  struct QuoteCase {
    std::string name;
    std::string posix;
    std::string cmd;  // empty: cannot be made safe
  };
  const QuoteCase cases[] = {
      {"FORMS.TXT", "FORMS.TXT", "FORMS.TXT"},
      {"mes formulaires.txt", "'mes formulaires.txt'", "\"mes formulaires.txt\""},
      {"l'export.txt", "'l'\\''export.txt'", "\"l'export.txt\""},
      {"$(rm -rf ~).txt", "'$(rm -rf ~).txt'", "\"$(rm -rf ~).txt\""},
      {"`id`;ls|cat&.txt", "'`id`;ls|cat&.txt'", "\"`id`;ls|cat&.txt\""},
      {"a^b&c.txt", "'a^b&c.txt'", "\"a^b&c.txt\""},
      {"%USERNAME%.txt", "%USERNAME%.txt", ""},
      {"dit \"oui\".txt", "'dit \"oui\".txt'", ""},
      {"-rf.txt", "./-rf.txt", "./-rf.txt"},
      {"=ls", "'=ls'", "\"=ls\""},           // zsh would give the command's path
      {"a!PATH!.TXT", "'a!PATH!.TXT'", ""},  // cmd /v:on would expand it
      {"C:\\Users\\moi\\Fiches.txt", "'C:\\Users\\moi\\Fiches.txt'", "C:\\Users\\moi\\Fiches.txt"},
      {"d\xC3\xA9j\xC3\xA0.txt", "'d\xC3\xA9j\xC3\xA0.txt'", "\"d\xC3\xA9j\xC3\xA0.txt\""},
  };
  for (const QuoteCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quotedForShell(row.name, ShellQuoting::Posix), row.posix);
    EXPECT_EQ(quotedForShell(row.name, ShellQuoting::Cmd), row.cmd);
  }
}

}  // namespace
