// The program's arguments as the host gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fdfcut {

// The arguments after the program's own name; on Windows as UTF-8, from
// the command line as typed or as Explorer passes a dropped file.
std::vector<std::string> programArguments(int argc, char** argv);

// Whether the argument is the host's own way of asking for help besides
// --help: /? on Windows, none on POSIX hosts.
bool isHostHelpSwitch(std::string_view argument);

// Whether a command line that the program prints for pasting is read by
// cmd (Windows) rather than by a POSIX shell.
bool hostShellIsCmd();

}  // namespace fdfcut
