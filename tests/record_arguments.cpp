// Stands in for fdfcut.exe where a test pastes the way out into cmd: writes
// the arguments it was given, split as the program splits them, one per
// line in UTF-8, to ARGUMENTS in the current folder.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels/command_line.h"
#include "channels/system_text_win32.h"

int main() {
  std::vector<std::wstring> words = fdfcut::splitCommandLine(GetCommandLineW());
  std::FILE* out = std::fopen("ARGUMENTS", "wb");
  if (out == nullptr) return 3;
  for (const std::wstring& word : words) {
    std::string bytes = fdfcut::utf8Of(word) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 3;
}
