/*
 * A single index moves through the line once, first past the program's name and then from one
 * argument to the next. No input is refused: a quote left open, around the name or in an argument,
 * runs to the end of the line.
 */
#include "channels/command_line.h"

#include <cstddef>
#include <utility>

namespace fdfcut {

namespace {

bool isBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

}  // namespace

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
  std::size_t at = 0;
  auto more = [&] { return at < line.size(); };
  if (more() && line[at] == L'"') {
    at = line.find(L'"', 1);
    at = at == std::wstring_view::npos ? line.size() : at + 1;
  } else {
    while (more() && !isBlank(line[at])) ++at;
  }
  std::vector<std::wstring> arguments;
  for (;;) {
    while (more() && isBlank(line[at])) ++at;
    if (!more()) return arguments;
    std::wstring argument;
    bool quoted = false;
    while (more() && (quoted || !isBlank(line[at]))) {
      std::size_t backslashes = 0;
      for (; more() && line[at] == L'\\'; ++at) ++backslashes;
      if (more() && line[at] == L'"') {
        // Three backslashes and a quote give 3 / 2 = 1 backslash here, and the odd one left over
        // then makes the quote plain.
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
          argument += L'"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
        continue;
      }
      argument.append(backslashes, L'\\');
      // The backslashes may have led up to the end or to a blank, so the loop's condition is
      // tested again before line[at] is read.
      if (!more() || (!quoted && isBlank(line[at]))) break;
      argument += line[at++];
    }
    // An argument of just "" arrives here empty and is still kept.
    arguments.push_back(std::move(argument));
  }
}

}  // namespace fdfcut
