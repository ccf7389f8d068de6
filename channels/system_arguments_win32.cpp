// The arguments on Windows hosts: the command line in UTF-16, split as the
// C runtime splits it, so that a dropped file's path keeps every character
// whatever the ANSI code page. (CommandLineToArgvW would need shell32.)
#include <windows.h>

#include "channels/system_arguments.h"
#include "channels/system_text_win32.h"

namespace fdfcut {

namespace {

bool isBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

}  // namespace

std::vector<std::string> programArguments(int, char**) {
  const wchar_t* at = GetCommandLineW();
  // The program's name: up to the closing quote, or the first blank; no
  // escapes.
  if (*at == L'"') {
    for (++at; *at != L'\0' && *at != L'"'; ++at) {
    }
    if (*at == L'"') ++at;
  } else {
    while (*at != L'\0' && !isBlank(*at)) ++at;
  }
  std::vector<std::string> arguments;
  for (;;) {
    while (isBlank(*at)) ++at;
    if (*at == L'\0') return arguments;
    std::wstring argument;
    bool quoted = false;
    for (; *at != L'\0' && (quoted || !isBlank(*at)); ++at) {
      // Backslashes are plain unless a quote follows them: then each pair is
      // one backslash, and an odd one makes the quote plain.
      std::size_t backslashes = 0;
      while (*at == L'\\') {
        ++backslashes;
        ++at;
      }
      if (*at == L'"') {
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
        } else if (quoted && at[1] == L'"') {
          argument += L'"';  // "" inside quotes is one quote
          ++at;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      argument.append(backslashes, L'\\');
      if (*at == L'\0' || (!quoted && isBlank(*at))) break;
      argument += *at;
    }
    arguments.push_back(utf8Of(argument));
  }
}

bool isHostHelpSwitch(std::string_view argument) { return argument == "/?"; }

}  // namespace fdfcut
