// The arguments on Windows hosts: the command line in UTF-16, so that a
// dropped file's path keeps every character whatever the ANSI code page.
// (CommandLineToArgvW would need shell32.)
#include <windows.h>

#include "channels/command_line.h"
#include "channels/system_arguments.h"
#include "channels/system_text_win32.h"

namespace fdfcut {

std::vector<std::string> programArguments(int, char**) {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : splitCommandLine(GetCommandLineW()))
    arguments.push_back(utf8Of(argument));
  return arguments;
}

bool isHostHelpSwitch(std::string_view argument) { return argument == "/?"; }

bool hostShellIsCmd() { return true; }

}  // namespace fdfcut
