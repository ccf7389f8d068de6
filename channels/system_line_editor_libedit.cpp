// The line editor at a POSIX terminal: BSD libedit, with Tab completing
// file names as the program opens them. The editor holds wide characters
// and the program opens bytes: every byte comes back as it was typed.
#include <dirent.h>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "channels/characters.h"
#include "channels/key_sequence.h"
#include "channels/raw_bytes.h"
#include "channels/system_break.h"
#include "channels/system_file.h"
#include "channels/system_line_editor.h"
#include "channels/text_channel.h"

namespace fdfcut {

namespace {

constexpr int ESCAPE_ALONE_MS = 300;  // past the gaps within a sequence, even over a slow link

// The editor's state for one line, reached from its callbacks.
struct Editing {
  int error = 0;
  KeyReader keys;       // the escape sequence under way
  std::string pending;  // bytes of a character read and not yet given to the editor
  std::wstring ready;   // keys to give the editor as they are
};

// What each key that does a job within the line is given to the editor
// as, whatever the terminal sent for it; bound to its job in the editor.
// No ESC from the terminal reaches the editor but in one of these: its
// Meta keys and its command line (M-x) stay out of reach.
struct KeyBinding {
  KeyAction action;
  const wchar_t* keys;
  const wchar_t* job;
};
constexpr KeyBinding KEY_BINDINGS[] = {
    {KeyAction::Left, L"\x1B[D", L"ed-prev-char"},
    {KeyAction::Right, L"\x1B[C", L"ed-next-char"},
    {KeyAction::WordLeft, L"\x1B[1;5D", L"ed-prev-word"},
    {KeyAction::WordRight, L"\x1B[1;5C", L"em-next-word"},
    {KeyAction::Home, L"\x1B[H", L"ed-move-to-beg"},
    {KeyAction::End, L"\x1B[F", L"ed-move-to-end"},
    {KeyAction::Delete, L"\x1B[3~", L"ed-delete-next-char"},
    {KeyAction::DeleteWordBefore, L"\x1B\x7F", L"ed-delete-prev-word"},
};

// The window's size changed while the line is edited: the editor, whose
// own signal handling is off, learns of it before the next key.
volatile sig_atomic_t windowResized = 0;
void noteResize(int) { windowResized = 1; }

// Waits up to `waitMs` (-1: for ever) for a key, and while it waits tells
// the editor of each new window size, so that what it draws and where it
// moves the cursor fit the new width (the terminal has already rewrapped
// what stands on the screen, so nothing is drawn again); false when the
// time passed with no key.
bool awaitKey(EditLine* editor, int waitMs) {
  for (;;) {
    if (windowResized != 0) {
      windowResized = 0;
      el_resize(editor);
    }
    pollfd input = {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    int ready = poll(&input, 1, waitMs);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;  // the read that follows reports it
  }
}

Editing& editingOf(EditLine* editor) {
  void* data = nullptr;
  el_wget(editor, EL_CLIENTDATA, &data);
  return *static_cast<Editing*>(data);
}

// One key as the editor's character. The keys come through the file
// services, so that a refused read is a number like any other. A key's
// escape sequence is read whole: one that does a job within the line goes
// to the editor in the one form it is bound to, the others go nowhere, so
// that none leaves the rest of its bytes in the name.
int readKey(EditLine* editor, wchar_t* key) {
  Editing& editing = editingOf(editor);
  std::string& pending = editing.pending;
  for (;;) {
    if (!editing.ready.empty()) {
      *key = editing.ready[0];
      editing.ready.erase(0, 1);
      return 1;
    }
    if (!pending.empty()) {
      if (DecodedCharacter next = decodeCharacter(pending, false); next.used > 0) {
        *key = next.character;
        pending.erase(0, next.used);
        return 1;
      }
    }
    // A terminal sends a key's sequence, or Alt and a key, at once: an
    // Escape that nothing follows for a while was pressed alone, and the
    // key typed after it is a key of its own.
    bool escaped = editing.keys.state == KeyState::Escape;
    if (!awaitKey(editor, escaped ? ESCAPE_ALONE_MS : -1)) endKeySequence(editing.keys);
    char byte;
    std::size_t got;
    if (int number = readSome(standardInputHandle(), &byte, 1, got); number != 0) {
      editing.error = number;
      return -1;
    }
    if (got == 0) {
      endKeySequence(editing.keys);
      if (pending.empty()) return 0;
      // The end of input after part of a character: its bytes as they are.
      DecodedCharacter next = decodeCharacter(pending, true);
      *key = next.character;
      pending.erase(0, next.used);
      return 1;
    }
    KeyAction action = readKeyByte(editing.keys, byte);
    if (action == KeyAction::Character || action == KeyAction::Keypad) {
      pending += action == KeyAction::Keypad ? editing.keys.stands : byte;
      continue;
    }
    for (const KeyBinding& binding : KEY_BINDINGS)
      if (binding.action == action) editing.ready = binding.keys;
  }
}

const wchar_t* noPrompt(EditLine*) { return L""; }

// There is no history: the keys that would walk it must not replace the
// line with an empty one.
unsigned char doNothing(EditLine*, int) { return CC_NORM; }

struct Entry {
  std::string name;
  bool folder;
};

// The entries of `folder` whose names begin with `prefix`; hidden ones only
// when the prefix asks for them.
std::vector<Entry> entriesBeginning(const std::string& folder, const std::string& prefix) {
  std::vector<Entry> found;
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return found;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name[0] == '.' && (prefix.empty() || prefix[0] != '.')) continue;
    struct stat about;
    bool isFolder = stat((folder + name).c_str(), &about) == 0 && S_ISDIR(about.st_mode);
    found.push_back({name, isFolder});
  }
  closedir(listing);
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return found;
}

// Tab: the whole line before the cursor is one name, taken as the program
// will open it: no quoting, no word breaks. A folder completes with its
// slash, so that completion goes on inside it.
unsigned char complete(EditLine* editor, int) {
  const LineInfoW* line = el_wline(editor);
  std::string typed = encodeCharacters(
      std::wstring_view(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
  std::size_t slash = typed.rfind('/');
  std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  std::string prefix = typed.substr(folder.size());
  std::vector<Entry> matches = entriesBeginning(folder, prefix);
  // Only what Enter will open: a longer name is not offered.
  std::erase_if(matches, [&](const Entry& match) {
    return characterCount(folder + match.name) + (match.folder ? 1 : 0) > NAME_LIMIT;
  });
  if (matches.empty()) return CC_REFRESH_BEEP;
  std::string common = matches[0].name;
  for (const Entry& match : matches) {
    std::size_t same = 0;
    while (same < common.size() && same < match.name.size() && common[same] == match.name[same])
      ++same;
    common.resize(same);
  }
  // Whole characters only: a prefix that ends inside one (café, cafè)
  // stops before it. A byte that continues no character is one of its own.
  const std::string& first = matches[0].name;
  std::size_t lead = common.size();
  while (lead > 0 && lead < first.size() && common.size() - lead < 3 &&
         !beginsCharacter(first[lead]))
    --lead;
  if (lead < common.size() && static_cast<unsigned char>(first[lead]) >= 0xC0) common.resize(lead);
  if (matches.size() == 1 && matches[0].folder) common += '/';
  if (common.size() > prefix.size()) {
    el_winsertstr(editor, decodeBytes(common.substr(prefix.size())).c_str());
    return CC_REFRESH;
  }
  if (matches.size() == 1) return CC_NORM;  // complete already
  // Several names go on alike: list them below the line, which the editor
  // then shows again.
  std::string listing = "\r\n";
  for (const Entry& match : matches) listing += match.name + (match.folder ? "/" : "") + "  ";
  listing += "\r\n";
  std::fflush(stdout);
  std::size_t written;
  writeAll(standardOutputHandle(), listing.data(), listing.size(), nullptr, 0, written);
  return CC_REDISPLAY;
}

// The editor works in the user's character set; where the environment gives
// none (the C or POSIX locale), UTF-8, as other tools do, when the system
// has it.
void chooseCharacterSet() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  bool plain =
      chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0;
  if (plain && std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

bool lineEditorServes() { return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0; }

int editTypedLine(std::string& line) {
  chooseCharacterSet();
  claimTerminal();
  Editing editing;
  holdBreakKey();
  EditLine* editor = el_init("fdfcut", stdin, stdout, stderr);
  if (editor == nullptr) {
    releaseBreakKey();
    return EDITOR_UNAVAILABLE;
  }
  // The editor's mode for the time it does not edit shows control keys; the
  // run's does not, since the break's handler shows ^C itself. Set at once,
  // while the key still finds the settings the editor has just made. The
  // editor names the command itself: the words are its arguments only.
  el_wset(editor, EL_SETTY, L"-x", L"-echoctl", nullptr);
  releaseBreakKey();
  el_wset(editor, EL_CLIENTDATA, &editing);
  el_wset(editor, EL_EDITOR, L"emacs");
  // The user's ~/.editrc, as other programs read it; first, so that the
  // keys the line needs keep their jobs over it.
  el_source(editor, nullptr);
  el_wset(editor, EL_SIGNAL, 0);  // the break watch puts the terminal back itself
  el_wset(editor, EL_PROMPT, noPrompt);
  el_wset(editor, EL_GETCFN, readKey);
  el_wset(editor, EL_ADDFN, L"fdfcut-complete", L"Complete a file name", complete);
  el_wset(editor, EL_BIND, L"^I", L"fdfcut-complete", nullptr);
  el_wset(editor, EL_ADDFN, L"fdfcut-nothing", L"Do nothing", doNothing);
  for (const wchar_t* key : {L"^P", L"^N"})
    el_wset(editor, EL_BIND, key, L"fdfcut-nothing", nullptr);
  for (const KeyBinding& binding : KEY_BINDINGS)
    el_wset(editor, EL_BIND, binding.keys, binding.job, nullptr);
  // The editor takes U+0080 to U+009F for keys of its own; they are
  // characters of the name (0x89 is one in Latin-1, the second byte of E
  // acute in UTF-8).
  for (wchar_t control = 0x80; control <= 0x9F; ++control) {
    const wchar_t key[] = {control, L'\0'};
    el_wset(editor, EL_BIND, key, L"ed-insert", nullptr);
  }
  struct sigaction resize = {}, before = {};
  resize.sa_handler = noteResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, &before);  // no SA_RESTART: the wait for a key returns
  int count = 0;
  const wchar_t* typed = el_wgets(editor, &count);
  sigaction(SIGWINCH, &before, nullptr);
  line.clear();
  if (typed != nullptr) {
    const wchar_t* end = typed + count;
    while (end > typed && (end[-1] == L'\n' || end[-1] == L'\r')) --end;
    line = encodeCharacters(std::wstring_view(typed, static_cast<std::size_t>(end - typed)));
  }
  el_end(editor);
  // The editor leaves the terminal as it saw it at its start, which may not
  // be how the run works with it.
  resumeRunningSettings();
  return editing.error;
}

}  // namespace fdfcut
