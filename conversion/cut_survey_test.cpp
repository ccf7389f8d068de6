#include "conversion/cut_survey.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

using namespace fdfcut;

namespace {

TEST(CutSurveyTest, KindOfAPieceWhateverItsSpans) {
  struct KindCase {
    const char* why;
    std::string piece;
    PieceKind kind;
  };
  const KindCase cases[] = {
      {"a form", "%FDF-1.2\r\n%\xE2\xE3\r\nbody\r\n%%EOF", PieceKind::WholeForm},
      {"a form after the previous one's line end", "\r\n \t%FDF-1.2 body %%EOF",
       PieceKind::WholeForm},
      {"a line end padded with 0x1A", "\r\n" + std::string(22, '\x1A'), PieceKind::NoForm},
      {"blanks of every kind", " \t\r\n\x1A \t", PieceKind::NoForm},
      {"the first half of a form cut by a percent sign", "%FDF-1.2 Remise de 10 % ac",
       PieceKind::PartOfAForm},
      {"the second half",
       "cord\xC3\xA9"
       "e)>> %%EOF",
       PieceKind::PartOfAForm},
      {"a code 26, a form feed and a byte-order mark lead a form",
       "\x1A\f\xEF\xBB\xBF%FDF-1.2 %%EOF", PieceKind::WholeForm},
      {"a byte-order mark alone holds no form", "\r\n\xEF\xBB\xBF", PieceKind::NoForm},
      {"half a byte-order mark is something", "\r\n\xEF\xBB", PieceKind::PartOfAForm},
      {"half a mark before a form spoils it", "\xEF\xBB%FDF-1.2 %%EOF", PieceKind::PartOfAForm},
      {"a PDF", "%PDF-1.4 %%EOF", PieceKind::PartOfAForm},
      {"an end marker alone", "%%EOF", PieceKind::PartOfAForm},
  };
  for (const KindCase& row : cases) {
    SCOPED_TRACE(row.why);
    ASSERT_EQ(referenceKind(row.piece), row.kind) << "the reference itself";
    // Every split into a span and single bytes, as the head, the scan and
    // the tail hand them over.
    for (std::size_t split = 0; split <= row.piece.size(); ++split) {
      PieceShape shape;
      for (std::size_t i = 0; i < split; ++i) seeBytes(shape, row.piece.substr(i, 1));
      seeBytes(shape, std::string_view(row.piece).substr(split));
      EXPECT_EQ(kindOf(shape), row.kind) << "split at " << split;
    }
  }
}

}  // namespace
