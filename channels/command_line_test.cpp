#include "channels/command_line.h"

#include <gtest/gtest.h>

namespace fdfcut {
namespace {

// Each row is the line as a shell or Explorer passes it, and the arguments
// that the C runtime makes of it.
TEST(CommandLineTest, SplitsAsTheCRuntimeDoes) {
  struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> arguments;
  };
  const SplitCase cases[] = {
      {.line = L"fdfcut.exe", .arguments = {}},
      // A quoted program name ends at its closing quote: no escapes there.
      {.line = L"\"C:\\Program Files\\fdfcut.exe\" FORMS.TXT", .arguments = {L"FORMS.TXT"}},
      {.line = L"fdfcut \"a b\"", .arguments = {L"a b"}},
      {.line = L"fdfcut\ta\t \tb", .arguments = {L"a", L"b"}},
      {.line = L"fdfcut \"a\tb\"", .arguments = {L"a\tb"}},
      // Backslashes before a quote: each pair is one, and an odd one makes
      // the quote plain.
      {.line = L"fdfcut a\\\\\"b c\"", .arguments = {L"a\\b c"}},
      {.line = L"fdfcut a\\\"b", .arguments = {L"a\"b"}},
      {.line = L"fdfcut \"C:\\dir\\\" next", .arguments = {L"C:\\dir\" next"}},
      // Elsewhere they are plain, a trailing one included.
      {.line = L"fdfcut C:\\dir\\", .arguments = {L"C:\\dir\\"}},
      {.line = L"fdfcut \\\\server\\share\\f.txt", .arguments = {L"\\\\server\\share\\f.txt"}},
      // "" inside quotes is one quote; an empty quoted argument is one.
      {.line = L"fdfcut \"\"\"\"", .arguments = {L"\""}},
      {.line = L"fdfcut \"\" x", .arguments = {L"", L"x"}},
      {.line = L"fdfcut \"a b", .arguments = {L"a b"}},  // an unclosed quote runs to the end
      {.line = L"fdfcut a  \t", .arguments = {L"a"}},
  };
  for (const SplitCase& row : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.line)));
    EXPECT_EQ(splitCommandLine(row.line), row.arguments);
  }
}

}  // namespace
}  // namespace fdfcut
