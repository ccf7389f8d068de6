#include "channels/command_line.h"

#include <gtest/gtest.h>

namespace fdfcut {
namespace {

TEST(CommandLineTest, SplitsAsTheCRuntimeDoes) {
  struct SplitCase {
    const wchar_t* why;
    const wchar_t* line;
    std::vector<std::wstring> arguments;
  };
  const SplitCase cases[] = {
      {.why = L"no argument", .line = L"fdfcut.exe", .arguments = {}},
      {.why = L"a quoted program name with a blank, no escapes in it",
       .line = L"\"C:\\Program Files\\fdfcut.exe\" FORMS.TXT",
       .arguments = {L"FORMS.TXT"}},
      {.why = L"a quoted argument keeps its blank",
       .line = L"fdfcut \"a b\"",
       .arguments = {L"a b"}},
      {.why = L"tabs part arguments as spaces do",
       .line = L"fdfcut\ta\t \tb",
       .arguments = {L"a", L"b"}},
      {.why = L"a tab inside quotes is kept", .line = L"fdfcut \"a\tb\"", .arguments = {L"a\tb"}},
      {.why = L"two backslashes and a quote: one backslash, and the quote opens",
       .line = L"fdfcut a\\\\\"b c\"",
       .arguments = {L"a\\b c"}},
      {.why = L"an odd backslash makes the quote plain",
       .line = L"fdfcut a\\\"b",
       .arguments = {L"a\"b"}},
      {.why = L"\"\" inside quotes is one quote", .line = L"fdfcut \"\"\"\"", .arguments = {L"\""}},
      {.why = L"an empty quoted argument is an argument",
       .line = L"fdfcut \"\" x",
       .arguments = {L"", L"x"}},
      {.why = L"a trailing backslash stays",
       .line = L"fdfcut C:\\dir\\",
       .arguments = {L"C:\\dir\\"}},
      {.why = L"a folder quoted with its trailing backslash escapes the quote",
       .line = L"fdfcut \"C:\\dir\\\" next",
       .arguments = {L"C:\\dir\" next"}},
      {.why = L"backslashes before a letter are plain",
       .line = L"fdfcut \\\\server\\share\\f.txt",
       .arguments = {L"\\\\server\\share\\f.txt"}},
      {.why = L"an unclosed quote runs to the end", .line = L"fdfcut \"a b", .arguments = {L"a b"}},
      {.why = L"blanks at the end give no argument", .line = L"fdfcut a  \t", .arguments = {L"a"}},
  };
  for (const SplitCase& row : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.why)));
    EXPECT_EQ(splitCommandLine(row.line), row.arguments);
  }
}

}  // namespace
}  // namespace fdfcut
