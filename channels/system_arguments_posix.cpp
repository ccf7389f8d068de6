// The arguments on POSIX hosts: the bytes the shell passed.
#include <string>
#include <string_view>
#include <vector>

#include "channels/system_arguments.h"

namespace fdfcut {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool isHostHelpSwitch(std::string_view) { return false; }

bool hostShellIsCmd() { return false; }

}  // namespace fdfcut
