// The program at a terminal: the built program on a pseudo-terminal, typed
// at key by key as a user types, with the break key and the signals that a
// terminal's user sends.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/terminal_session_posix.h"
#include "tests/test_support.h"

namespace {

const std::string FORMS = document("Dupont") + "\r\n" + document("Durand");

void expectFormsCut() {
  EXPECT_EQ(readFile("pdf1.fdf"), document("Dupont"));
  EXPECT_EQ(readFile("pdf2.fdf"), "\r\n" + document("Durand"));
}

class TerminalTest : public testing::Test {};

#define SKIP_WITHOUT_EDITOR() \
  if (!WITH_EDITOR)           \
  GTEST_SKIP() << "skipped: built without the line editor (Debian package libedit-dev)"

TEST_F(TerminalTest, EditsAndCompletesTheTypedName) {
  SKIP_WITHOUT_EDITOR();
  struct KeysCase {
    const char* why;
    std::string keys;
  };
  const KeysCase cases[] = {
      {"Tab completes the one name that begins so", "FO\t\r"},
      {"Backspace and the cursor keys edit the line",
       "X\x7F"
       "FORMS.TXT\x1B[D\x1B[C\r"},
      {"Home, then Right and Delete as VT220 and tmux send them",
       "FORMSX.TXT\x1B[1~\x1B[C\x1B[C\x1B[C\x1B[C\x1B[C\x1B[3~\r"},
      {"Ctrl-Left goes back a word", "FORMS.TXTX\x1B[1;5D\x1B[F\x7F\r"},
  };
  for (const KeysCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    writeFile("FORMS.TXT", FORMS);
    writeFile("OTHER.TXT", "not cut");
    TerminalSession session;
    ASSERT_TRUE(session.awaitPrompt()) << session.screen;
    session.type(row.keys);
    EXPECT_EQ(session.finish(), 0) << session.screen;
    expectFormsCut();
    // The terminal shows each line end written as CR CR LF.
    EXPECT_NE(session.screen.find(CLOSING.substr(0, CLOSING.size() - 2) + "\r\r\n"),
              std::string::npos)
        << session.screen;
  }
}

// A name typed or completed at the editor is the name that opens: no
// quoting, no word breaks, a folder completed with its slash, every byte as
// typed, in a UTF-8 locale and in the C locale alike.
TEST_F(TerminalTest, TypedNamesOpenAsShown) {
  SKIP_WITHOUT_EDITOR();
  struct NameCase {
    const char* why;
    std::string name;  // holds the forms; "export/" is a folder
    std::string keys;
  };
  const NameCase cases[] = {
      {"a space and an accent, completed",
       "Export d\xC3\xA9"
       "cembre.txt",
       "Export d\t\r"},
      {"a space and an accent, typed whole",
       "Export d\xC3\xA9"
       "cembre.txt",
       "Export d\xC3\xA9"
       "cembre.txt\r"},
      {"the common beginning of two names, then one of them",
       "Export d\xC3\xA9"
       "cembre.txt",
       "Exp\td\t\r"},
      {"an apostrophe and parentheses, completed", "l'\xC3\xA9t\xC3\xA9 (2).txt", "l'\t\r"},
      {"an apostrophe and parentheses, typed whole", "l'\xC3\xA9t\xC3\xA9 (2).txt",
       "l'\xC3\xA9t\xC3\xA9 (2).txt\r"},
      {"a folder, then a name inside it, completed", "export/FORMS.TXT", "exp\t\tFO\t\r"},
      {"a folder, then a name inside it, typed whole", "export/FORMS.TXT", "export/FORMS.TXT\r"},
      {"a Latin-1 byte, which no UTF-8 character holds", "caf\xE9.txt", "caf\xE9.txt\r"},
      {"a C1 control character, typed as UTF-8", "A\xC2\x85.txt", "A\xC2\x85.txt\r"},
  };
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    for (const NameCase& row : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + row.why);
      ScopedTempDir dir;
      std::filesystem::create_directory("export");
      writeFile(row.name, FORMS);
      writeFile("Export janvier.txt", "not cut");
      writeFile("export/OTHER.TXT", "not cut");
      TerminalSession session({.environment = {locale}});
      ASSERT_TRUE(session.awaitPrompt()) << session.screen;
      session.type(row.keys);
      EXPECT_EQ(session.finish(), 0) << session.screen;
      expectFormsCut();
    }
  }
}

// The keys that are not characters never add to the name, with the editor
// or without it: each does its job within the line, or nothing.
TEST_F(TerminalTest, KeysThatAreNotCharactersLeaveTheNameAlone) {
  struct KeyCase {
    const char* key;
    std::string sequence;  // typed after the whole name
  };
  const KeyCase cases[] = {
      {"Insert, PgUp, PgDn (VT220, PuTTY, tmux)", "\x1B[2~\x1B[5~\x1B[6~"},
      {"F1 to F4, F5, F12 (xterm)", "\x1BOP\x1BOQ\x1BOR\x1BOS\x1B[15~\x1B[24~"},
      {"F1 and F5 (the Linux console)", "\x1B[[A\x1B[[E"},
      {"Up and Down, and in application mode", "\x1B[A\x1B[B\x1BOA\x1BOB"},
      {"Ctrl-P and Ctrl-N, with no history to walk", "\x10\x0E"},
      {"Ctrl-Left, then Ctrl-Right", "\x1B[1;5D\x1B[1;5C"},
      {"Left then Right, Home then End, Delete at the end",
       "\x1B[D\x1B[C\x1BOH\x1BOF\x1B[7~\x1B[8~\x1B[3~"},
      {"X10 mouse press and release", "\x1B[M !!\x1B[M#!!"},
      {"a terminal's replies: OSC to BEL and to ST, DCS",
       "\x1B]11;rgb:0000/0000/0000\x07\x1B]10;rgb:ffff/ffff/ffff\x1B\\\x1BP1$r0m\x1B\\"},
      {"a CSI of 20 parameters", "\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20~\x1B[F"},
      {"Alt-x, Alt-X, Alt and an accented letter", "\x1Bx\x1BX\x1B\xC3\xA9"},
  };
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(row.key);
    ScopedTempDir dir;
    writeFile("FORMS.TXT", FORMS);
    TerminalSession session;
    ASSERT_TRUE(session.awaitPrompt()) << session.screen;
    session.type("FORMS.TXT" + row.sequence + "\r");
    EXPECT_EQ(session.finish(), 0) << session.screen;
    expectFormsCut();
  }
}

// The break key shows exactly one ^C, however it comes and wherever the
// program waits, and ends the run with 255.
TEST_F(TerminalTest, BreakKeyShowsOneEcho) {
  struct BreakCase {
    const char* why;
    SessionOptions options{};
    bool waitForEditor;            // or only for the question, as while the editor starts
    std::string keys{};            // typed at the prompt before the break
    const char* before = nullptr;  // shown before the break
    bool byKill = false;           // kill -INT from elsewhere instead of Ctrl-C
  };
  const BreakCase cases[] = {
      {.why = "Ctrl-C at the prompt", .waitForEditor = true, .keys = "FO"},
      {.why = "Ctrl-C while the editor starts", .waitForEditor = false},
      {.why = "Ctrl-C during the cut of a FIFO that nobody writes",
       .waitForEditor = true,
       .keys = "IN.FIFO\r",
       .before = "NOM DE FICHIER(S) EN SORTIE"},
      {.why = "Ctrl-C with the name piped from a silent writer",
       .options = {.pipedStdin = true},
       .waitForEditor = false},
      {.why = "kill -INT at the prompt", .waitForEditor = true, .byKill = true},
      {.why = "kill -INT with the name piped from a silent writer",
       .options = {.pipedStdin = true},
       .waitForEditor = false,
       .byKill = true},
  };
  for (const BreakCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    ASSERT_TRUE(makeFifo("IN.FIFO"));
    TerminalSession session(row.options);
    ASSERT_TRUE(row.waitForEditor ? session.awaitPrompt()
                                  : session.shows("(FORMAT 8 LETTRES.TXT) : "))
        << session.screen;
    session.type(row.keys);
    if (row.before != nullptr) {
      ASSERT_TRUE(session.shows(row.before)) << session.screen;
    }
    if (row.byKill)
      session.signal(SIGINT);
    else
      session.type("\x03");
    EXPECT_EQ(session.finish(), 255) << session.screen;
    EXPECT_EQ(echoesShown(session.screen), 1u) << session.screen;
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.found));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"IN.FIFO"});
  }
}

// Signals that end the program at the prompt leave the terminal as it was,
// and the status is the signal's.
TEST_F(TerminalTest, EndingSignalsLeaveTheTerminalAsFound) {
  for (int number : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(number));
    ScopedTempDir dir;
    TerminalSession session;
    ASSERT_TRUE(session.awaitPrompt()) << session.screen;
    session.type("FO");
    session.signal(number);
    EXPECT_EQ(session.finish(), 128 + number) << session.screen;
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.found));
  }
}

// Ctrl-Z at the prompt gives the shell the terminal as it was found; after
// the job continues, the editor works as before.
TEST_F(TerminalTest, StopAndContinueAtThePromptKeepsTheEditor) {
  SKIP_WITHOUT_EDITOR();
  ScopedTempDir dir;
  writeFile("FORMS.TXT", FORMS);
  TerminalSession session({.jobControl = true});
  ASSERT_TRUE(session.awaitPrompt()) << session.screen;
  session.type("FO\x1A");
  ASSERT_TRUE(session.shows("[STOPPED: ")) << session.screen;
  EXPECT_NE(session.screen.find("[STOPPED: AS FOUND]"), std::string::npos) << session.screen;
  ASSERT_TRUE(session.awaitPrompt()) << session.screen;
  session.type("\t\r");
  EXPECT_EQ(session.finish(), 0) << session.screen;
  expectFormsCut();
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.found));
}

// A line editor that cannot start leaves the line to the terminal's own
// line mode: the name typed is the name that opens, never an empty one.
TEST_F(TerminalTest, TypedNameOpensWhenTheEditorCannotStart) {
  SKIP_WITHOUT_EDITOR();
  ScopedTempDir dir;
  writeFile("FORMS.TXT", FORMS);
  TerminalSession session(
      {.environment = {std::string("LD_PRELOAD=") + HOST.faultShim, "FDFCUT_EDITOR_FAILS=1",
                       "ASAN_OPTIONS=verify_asan_link_order=0"}});
  ASSERT_TRUE(session.shows("(FORMAT 8 LETTRES.TXT) : ")) << session.screen;
  session.type("FORMS.TXT\r");
  EXPECT_EQ(session.finish(), 0) << session.screen;
  expectFormsCut();
}

// Ctrl-D on an empty line is an empty name: the terminal itself is then
// cut, and a second Ctrl-D ends it.
TEST_F(TerminalTest, EndOfInputAtThePromptIsAnEmptyName) {
  ScopedTempDir dir;
  TerminalSession session;
  ASSERT_TRUE(session.awaitPrompt()) << session.screen;
  session.type("\x04");
  if (!WITH_EDITOR) {
    ASSERT_TRUE(session.shows("NOM DE FICHIER")) << session.screen;
  }
  session.type("\x04");
  EXPECT_EQ(session.finish(), 0) << session.screen;
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

}  // namespace
