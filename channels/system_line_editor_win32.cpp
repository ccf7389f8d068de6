// The typed line in a Windows console: read whole, in UTF-16, so that any
// character the console can type comes back whatever its code page, and
// given to the program as UTF-8, which the file services decode first.
// Tab completes file names as the console's own shell does: the console
// wakes the read at Tab, the line is rewritten in place, and the read goes
// on with the new text; Tab again gives the next match.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channels/characters.h"
#include "channels/system_line_editor.h"
#include "channels/system_text_win32.h"
#include "channels/text_channel.h"

namespace fdfcut {

namespace {

struct Completion {
  std::vector<std::wstring> matches;  // whole names, a folder's with its backslash
  std::size_t next = 0;
  std::wstring shown;  // the line as the last Tab left it
};

// The entries that begin as the last part of `typed` does, as the disk
// spells them, after the folder part as typed.
std::vector<std::wstring> matchesOf(const std::wstring& typed) {
  std::size_t separator = typed.find_last_of(L"\\/:");
  std::wstring folder = separator == std::wstring::npos ? L"" : typed.substr(0, separator + 1);
  std::vector<std::wstring> matches;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((typed + L"*").c_str(), FindExInfoStandard, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return matches;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += L'\\';
    // Only what Enter will open: a longer name is not offered.
    if (characterCount(utf8Of(folder + name)) > NAME_LIMIT) continue;
    matches.push_back(folder + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(matches.begin(), matches.end(), [](const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
  });
  return matches;
}

// The line after a Tab on `typed`: the first match, or the next one when
// the line is still what the last Tab made of it.
std::wstring completed(Completion& completion, const std::wstring& typed) {
  if (completion.matches.empty() || typed != completion.shown) {
    completion.matches = matchesOf(typed);
    completion.next = 0;
  }
  if (completion.matches.empty()) return typed;
  completion.shown = completion.matches[completion.next];
  completion.next = (completion.next + 1) % completion.matches.size();
  return completion.shown;
}

COORD advanced(COORD from, std::size_t characters, SHORT width) {
  std::size_t column = static_cast<std::size_t>(from.X) + characters;
  return {
      static_cast<SHORT>(column % static_cast<std::size_t>(width)),
      static_cast<SHORT>(from.Y + static_cast<SHORT>(column / static_cast<std::size_t>(width)))};
}

// Shows `line` where the typed line began, over what was there.
void rewrite(HANDLE screen, COORD start, const std::wstring& line, std::size_t shownBefore) {
  CONSOLE_SCREEN_BUFFER_INFO about;
  if (!GetConsoleScreenBufferInfo(screen, &about)) return;
  std::wstring text = line;
  if (shownBefore > line.size()) text.append(shownBefore - line.size(), L' ');
  DWORD done;
  SetConsoleCursorPosition(screen, start);
  WriteConsoleW(screen, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  SetConsoleCursorPosition(screen, advanced(start, line.size(), about.dwSize.X));
}

}  // namespace

bool lineEditorServes() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }

int editTypedLine(std::string& line) {
  HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  // Tab is the console's to complete only where the line shows on it.
  CONSOLE_SCREEN_BUFFER_INFO about;
  bool completes = GetConsoleScreenBufferInfo(screen, &about) != 0;
  COORD start = completes ? about.dwCursorPosition : COORD{0, 0};
  Completion completion;
  std::wstring text;   // the line as the last Tab left it, for the console to keep
  std::wstring whole;  // the reads so far of a line longer than the buffer
  for (;;) {
    wchar_t buffer[1024];
    std::size_t kept = std::min(text.size(), std::size(buffer) - 1);
    std::copy_n(text.begin(), kept, buffer);
    CONSOLE_READCONSOLE_CONTROL control = {sizeof control, static_cast<ULONG>(kept),
                                           completes ? 1u << L'\t' : 0u, 0};
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadConsoleW(keys, buffer, static_cast<DWORD>(std::size(buffer)), &got, &control))
      return static_cast<int>(GetLastError());
    // Ctrl-C ends the read empty; the break's handler is ending the process
    // meanwhile (or the key is ignored, and the line is still to come).
    if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED) continue;
    std::wstring chunk(buffer, got);
    std::size_t tab = completes ? chunk.find(L'\t') : std::wstring::npos;
    if (tab != std::wstring::npos) {
      std::wstring now = completed(completion, chunk.substr(0, tab));
      rewrite(screen, start, now, chunk.size());
      text = now;
      continue;
    }
    std::size_t end = chunk.find_first_of(L"\r\n");
    if (end != std::wstring::npos || got == 0) {
      line = utf8Of(whole + chunk.substr(0, end));
      return 0;
    }
    // A line longer than the buffer comes in several reads.
    whole += chunk;
    text.clear();
    completes = false;
  }
}

}  // namespace fdfcut
