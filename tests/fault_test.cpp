// Spoils the run's surroundings and checks that every failure ends as the
// program promises: the report and the error number (or ^C and 255), with
// the pieces finished before it intact. The faults are ones that root cannot
// bypass, since CI runs as root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

struct FaultCase {
  const char* why;
  std::function<void()> prepare;  // run in the fresh directory
  RunSetup setup;
  int status;
  std::string screen{};               // the transcript before the report, if it is seen
  const char* site = nullptr;         // the failing call site, where a report is seen
  std::vector<std::string> pieces{};  // what must stand finished on disk
  std::string errors;                 // the standard error, whole
  const char* skipHere = nullptr;     // why this host cannot run it
};

// The line after the report, in the user's words.
std::string explained(const std::string& what, const std::string& cause) {
  return "ERREUR : " + what + " : " + cause + "\r\n";
}

// A number that has no words of its own, as the report writes it.
std::string systemError(int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return std::string("ERREUR SYSTEME ") + digits;
}

// The program's environment with the fault shim loaded and its `settings`
// (NAME=value); the shim comes before the sanitizers' runtime.
std::vector<std::string> withFaultShim(std::vector<std::string> settings) {
  settings.insert(settings.begin(), std::string("LD_PRELOAD=") + HOST.faultShim);
  settings.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return settings;
}

const char* const NO_FULL_DEVICE = "the host has no device that is always full";
const char* const NO_SIZE_LIMIT = "the host has no file size limit";
const char* const NO_FIFOS = "the host has no named pipes or sockets in its file system";
const char* const NO_SYMLINKS = "the host's symbolic links need rights a test lacks";

constexpr int HOST_INPUT_CHANGED = 106;  // the channels' number for a file that changed
const std::string one = document("Dupont");
const std::string two = document("Durand");
const std::string three = document("Martin");
const std::string forms = one + "\r\n" + two + "\r\n" + three;
const std::string big = document(std::string(3000, 'v'));
const std::string huge = document(std::string(20000, 'v'));

TEST(FaultTest, EveryFailureEndsAsPromised) {
  const FaultCase cases[] = {
      // What is not a regular file under a piece's name is refused at once,
      // and left as it was: the cut would wait on it or lose what it wrote.
      {.why = "a piece name that links to a device",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             if (HOST.fullDevice) fs::create_symlink(HOST.fullDevice, "pdf1.fdf");
           },
       .setup = {.typed = "FORMS.TXT\n"},
       .status = HOST.notAFile,
       .screen = WELCOME,
       .site = "piece create",
       .errors = explained("pdf1.fdf NE PEUT PAS ETRE CREE", "CE N EST PAS UN FICHIER ORDINAIRE"),
       .skipHere = HOST.fullDevice ? nullptr : NO_FULL_DEVICE},
      {.why = "a failure at piece 3 leaves pieces 1 and 2 as they were cut",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             if (HOST.fullDevice) fs::create_symlink(HOST.fullDevice, "pdf3.fdf");
           },
       .setup = {.typed = "FORMS.TXT\n"},
       .status = HOST.notAFile,
       .screen = WELCOME,
       .site = "piece create",
       .pieces = {one, "\r\n" + two},
       .errors = explained("pdf3.fdf NE PEUT PAS ETRE CREE", "CE N EST PAS UN FICHIER ORDINAIRE"),
       .skipHere = HOST.fullDevice ? nullptr : NO_FULL_DEVICE},
      {.why = "a piece name held by a FIFO that nobody reads",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             if (HOST.fifos) {
               ASSERT_TRUE(makeFifo("pdf2.fdf"));
             }
           },
       .setup = {.typed = "FORMS.TXT\n", .timeoutMs = 2000},
       .status = HOST.notAFile,
       .screen = WELCOME,
       .site = "piece create",
       .pieces = {one},
       .errors = explained("pdf2.fdf NE PEUT PAS ETRE CREE", "CE N EST PAS UN FICHIER ORDINAIRE"),
       .skipHere = HOST.fifos ? nullptr : NO_FIFOS},
      {.why = "a piece name held by a socket",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             if (HOST.fifos) {
               ASSERT_TRUE(makeSocket("pdf2.fdf"));
             }
           },
       .setup = {.typed = "FORMS.TXT\n", .timeoutMs = 2000},
       .status = HOST.notAFile,
       .screen = WELCOME,
       .site = "piece create",
       .pieces = {one},
       .errors = explained("pdf2.fdf NE PEUT PAS ETRE CREE", "CE N EST PAS UN FICHIER ORDINAIRE"),
       .skipHere = HOST.fifos ? nullptr : NO_FIFOS},
      {.why = "a file size limit shorter than a piece is a short write",
       .prepare = [] { writeFile("FORMS.TXT", big); },
       .setup = {.typed = "FORMS.TXT\n", .fileSizeLimit = 2000},
       .status = 101,
       .screen = WELCOME,
       .site = "piece close",
       .errors = explained("pdf1.fdf NE PEUT PAS ETRE ECRIT", "DISQUE PLEIN"),
       .skipHere = HOST.fileSizeLimits ? nullptr : NO_SIZE_LIMIT},
      // Fed in chunks, the piece goes in writes of 4999 and 5000 bytes.
      {.why = "a write that starts at a file size limit is refused, not killed by a signal",
       .prepare = [] {},
       .setup = {.typed = "\n" + huge, .feedChunk = 5000, .feedPauseMs = 50, .fileSizeLimit = 4999},
       .status = HOST.fileTooLarge,
       .screen = WELCOME,
       .site = "piece scan",
       .pieces = {huge.substr(0, 4999)},
       .errors = explained("pdf1.fdf NE PEUT PAS ETRE ECRIT", "FICHIER TROP GRAND"),
       .skipHere = HOST.fileSizeLimits ? nullptr : NO_SIZE_LIMIT},
      // Through a pipe, what follows a %%EOF is written ahead into the piece
      // until the next form shows it is not the form's.
      {.why = "a failure while bytes after a form are written ahead leaves the form alone",
       .prepare = [] {},
       .setup = {.typed = "\n" + one + "\r\n" + std::string(60000, 'x'),
                 .arguments = {"--whole-forms"},
                 .fileSizeLimit = static_cast<long>(one.size()) + 5000},
       .status = 101,
       .screen = WELCOME,
       .site = "form write-ahead",
       .pieces = {one + "\r\n"},
       .errors = explained("pdf1.fdf NE PEUT PAS ETRE ECRIT", "DISQUE PLEIN"),
       .skipHere = HOST.fileSizeLimits ? nullptr : NO_SIZE_LIMIT},
      {.why = "a piece name held by a directory",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             fs::create_directory("pdf2.fdf");
           },
       .setup = {.typed = "FORMS.TXT\n"},
       .status = HOST.directoryAsPiece,
       .screen = WELCOME,
       .site = "piece create",
       .pieces = {one},
       .errors = explained("pdf2.fdf NE PEUT PAS ETRE CREE", "UN DOSSIER PORTE CE NOM")},
      {.why = "a folder where the user may not write",
       .prepare =
           [] {
             // Modes of its own, whatever the umask: the file readable by
             // all, the folder open to all but for writing.
             writeFile("FORMS.TXT", forms);
             using fs::perms;
             fs::permissions(
                 "FORMS.TXT",
                 perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                 fs::perm_options::replace);
             fs::permissions(".",
                             perms::owner_read | perms::owner_exec | perms::group_read |
                                 perms::group_exec | perms::others_read | perms::others_exec,
                             fs::perm_options::replace);
           },
       .setup = {.typed = "FORMS.TXT\n", .unprivileged = true},
       .status = HOST.accessDenied,
       .screen = WELCOME,
       .site = "piece create",
       .errors = explained("pdf1.fdf NE PEUT PAS ETRE CREE", "ACCES REFUSE"),
       .skipHere = HOST.folderRights ? nullptr : "the host gives every user the right to write"},
      {.why = "a piece named like the input does not destroy it",
       .prepare = [] { writeFile("pdf1.fdf", forms); },
       .setup = {.typed = "pdf1.fdf\n"},
       .status = HOST.inUse,
       .screen = WELCOME,
       .site = "piece create",
       .pieces = {forms},
       .errors = explained("pdf1.fdf NE PEUT PAS ETRE CREE", "FICHIER EN COURS D UTILISATION")},
      {.why = "a piece that links to the input does not destroy it",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             if (HOST.symlinks) fs::create_symlink("FORMS.TXT", "pdf2.fdf");
           },
       .setup = {.typed = "FORMS.TXT\n"},
       .status = HOST.inUse,
       .screen = WELCOME,
       .site = "piece create",
       .pieces = {one, forms},
       .errors = explained("pdf2.fdf NE PEUT PAS ETRE CREE", "FICHIER EN COURS D UTILISATION"),
       .skipHere = HOST.symlinks ? nullptr : NO_SYMLINKS},
      {.why = "an input that opens but cannot be read",
       .prepare = [] {},
       .setup = {.typed = std::string(HOST.unreadableFile ? HOST.unreadableFile : "") + "\n"},
       .status = EIO,
       .screen = WELCOME,
       .site = "end test",
       .errors = explained(
           std::string(HOST.unreadableFile ? HOST.unreadableFile : "") + " NE PEUT PAS ETRE LU",
           systemError(EIO)),
       .skipHere =
           HOST.unreadableFile ? nullptr : "the host has no file that opens and cannot be read"},
      {.why = "standard input closed",
       .prepare = [] {},
       .setup = {.closeStdin = true},
       .status = HOST.badHandle,
       .screen = QUESTION_SCREEN,
       .site = "console read",
       .errors = explained("L ENTREE STANDARD NE PEUT PAS ETRE LUE", systemError(HOST.badHandle))},
      {.why = "standard output on a full disk",
       .prepare = [] { writeFile("FORMS.TXT", forms); },
       .setup = {.typed = "FORMS.TXT\n", .stdoutPath = HOST.fullDevice},
       .status = HOST.diskFull,
       .errors = explained("LA SORTIE STANDARD NE PEUT PAS ETRE ECRITE", "DISQUE PLEIN"),
       .skipHere = HOST.fullDevice ? nullptr : NO_FULL_DEVICE},
      {.why = "standard output closed",
       .prepare = [] { writeFile("FORMS.TXT", forms); },
       .setup = {.typed = "FORMS.TXT\n", .closeStdout = true},
       .status = HOST.badHandle,
       .errors =
           explained("LA SORTIE STANDARD NE PEUT PAS ETRE ECRITE", systemError(HOST.badHandle))},
  };
  std::map<std::string, std::string> locationOfSite;
  for (const FaultCase& row : cases) {
    SCOPED_TRACE(row.why);
    if (row.skipHere != nullptr) {
      std::printf("skipped here: %s: %s\n", row.why, row.skipHere);
      continue;
    }
    if (const char* why = cannotRunAsAnotherUser(); row.setup.unprivileged && why != nullptr) {
      std::printf("skipped: %s: %s\n", row.why, why);
      continue;
    }
    ScopedTempDir dir;
    row.prepare();
    std::vector<std::string> before = entriesOf(dir.path());
    RunOutcome outcome = runProgram(dir.path(), row.setup);
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.errors, row.errors);
    for (std::size_t n = 1; n <= row.pieces.size(); ++n)
      EXPECT_EQ(readFile(expectedPieceName(n)), row.pieces[n - 1]) << expectedPieceName(n);
    if (row.site == nullptr) {
      EXPECT_EQ(outcome.transcript, "");
      EXPECT_EQ(entriesOf(dir.path()), before);
      continue;
    }
    ASSERT_EQ(outcome.transcript.substr(0, row.screen.size()), row.screen);
    std::smatch report;
    std::string rest = outcome.transcript.substr(row.screen.size());
    ASSERT_TRUE(std::regex_match(rest, report, std::regex(REPORT_PATTERN))) << rest;
    EXPECT_EQ(std::stoi(report[1]), row.status);
    auto [known, fresh] = locationOfSite.emplace(row.site, report[2]);
    EXPECT_EQ(known->second, report[2]) << "one call site, one location";
  }
  // Different call sites, different locations.
  std::set<std::string> locations;
  for (const auto& [site, location] : locationOfSite) locations.insert(location);
  EXPECT_EQ(locations.size(), locationOfSite.size());
}

// The break key ends the run wherever it waits: ^C, a line end, 255, at
// once, with the pieces finished before it intact.
TEST(FaultTest, BreakKeyEndsEveryWait) {
  struct BreakCase {
    const char* why;
    std::function<void()> prepare;
    std::string typed;
    std::string screen;
    std::vector<std::string> pieces;
    bool fifo = false;
  };
  const BreakCase cases[] = {
      {.why = "at the prompt",
       .prepare = [] {},
       .typed = "",
       .screen = QUESTION_SCREEN,
       .pieces = {}},
      {.why = "while the named input is a FIFO that nobody writes",
       .prepare = [] { ASSERT_TRUE(makeFifo("IN.FIFO")); },
       .typed = "IN.FIFO\n",
       .screen = WELCOME,
       .pieces = {},
       .fifo = true},
      {.why = "while the standard input being cut waits for more",
       .prepare = [] {},
       .typed = "\n" + one + "\r\n" + two,
       .screen = WELCOME,
       .pieces = {one, "\r\n" + two}},
  };
  for (const BreakCase& row : cases) {
    SCOPED_TRACE(row.why);
    if (row.fifo && !HOST.fifos) {
      std::printf("skipped here: %s: the host has no named pipes in its file system\n", row.why);
      continue;
    }
    ScopedTempDir dir;
    row.prepare();
    std::vector<std::string> entries = entriesOf(dir.path());
    RunOutcome outcome = runProgram(dir.path(), RunSetup{.typed = row.typed, .breakAfterMs = 100});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_LT(outcome.secondsAfterBreak, 1.0);
    EXPECT_EQ(outcome.transcript, row.screen + "^C\r\n");
    for (std::size_t n = 1; n <= row.pieces.size(); ++n) {
      EXPECT_EQ(readFile(expectedPieceName(n)), row.pieces[n - 1]) << expectedPieceName(n);
      entries.push_back(expectedPieceName(n));
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entriesOf(dir.path()), entries);
  }
}

// A cut that takes seconds stops at the break, not at its end. The break
// comes a second in, when even a slow host (Wine under load) has made a
// piece; the feed takes four.
TEST(FaultTest, BreakKeyStopsALongCut) {
  ScopedTempDir dir;
  std::vector<std::string> pieces;
  std::string fed = "\n";
  for (int n = 0; n < 2000; ++n) {
    pieces.push_back((n == 0 ? "" : "\r\n") + document("form " + std::to_string(n)));
    fed += pieces.back();
  }
  RunOutcome outcome = runProgram(
      dir.path(),
      RunSetup{
          .typed = fed, .feedChunk = pieces[1].size(), .feedPauseMs = 2, .breakAfterMs = 1000});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_LT(outcome.secondsAfterBreak, 1.0);
  EXPECT_EQ(outcome.transcript, WELCOME + "^C\r\n");
  std::size_t made = entriesOf(dir.path()).size();
  ASSERT_GT(made, 0u);
  EXPECT_LT(made, pieces.size());
  for (std::size_t n = 1; n < made; ++n)
    EXPECT_EQ(readFile(expectedPieceName(n)), pieces[n - 1]) << expectedPieceName(n);
  std::string last = readFile(expectedPieceName(made));
  EXPECT_EQ(pieces[made - 1].substr(0, last.size()), last) << "the piece cut short";
}

// Signals sent right as the program starts and right as it reaches its
// first read, over and over: one that lands between a look at the break key
// and the wait must still end the wait.
TEST(FaultTest, BreakKeyNeverGetsLostBeforeAWait) {
  if (!HOST.breakReachesStartingPrograms)
    GTEST_SKIP()
        << "skipped: the host loses, now and then, a break key sent to a program that is starting";
  ScopedTempDir dir;
  int asked = 0;  // runs whose key came once the question showed
  for (int run = 0; run < 250; ++run) {
    // The last runs wait for the question, however slow the start (under
    // the sanitizers, the first 4 ms may never reach it).
    RunSetup setup = {.holdStdin = true, .timeoutMs = 5000};
    if (run < 200)
      setup.breakDelayUs = run * 37 % 4000;
    else
      setup.breakAfterMs = 0;
    RunOutcome outcome = runProgram(dir.path(), setup);
    SCOPED_TRACE("run " + std::to_string(run) + ", after writing " +
                 std::to_string(outcome.transcript.size()) + " bytes");
    if (outcome.transcript.find(QUESTION_SCREEN) == std::string::npos) {
      // Before the program watches the key, SIGINT ends it as it ends any program.
      ASSERT_TRUE(outcome.status == 255 || outcome.status == HOST.killedByBreak)
          << "ended with " << outcome.status;
      continue;
    }
    // By then the handler is in place: it ends the run with its status,
    // its echo and a line end, and never leaves the program waiting.
    ++asked;
    ASSERT_EQ(outcome.status, 255);
    ASSERT_TRUE(outcome.transcript.ends_with(QUESTION_SCREEN + "^C\r\n")) << outcome.transcript;
  }
  EXPECT_GT(asked, 0) << "no key came after the question: the handler was never tested";
}

// The key raised inside read, right before the real read of the standard
// input, which then never gets a byte: a key that is only noted, to be
// looked at before a wait, is lost in exactly this gap.
// The break key, or SIGTERM, while a piece is written or while its file is
// made: that piece's file goes, since it would hold only part of it, and a
// line says so. A signal that comes while the file is made waits until it
// is known, and then ends the run as it would have.
TEST(FaultTest, BreakKeyRemovesThePieceItCutShort) {
  if (HOST.faultShim == nullptr)
    GTEST_SKIP() << "skipped: the host cannot load a library into a program";
  const struct {
    const char* where;
    const char* landing;
    int signal;
  } cases[] = {
      {"while a piece is written", "FDFCUT_BREAK_AT_WRITE=2", HOST.breakSignal},
      {"while a piece's file is made", "FDFCUT_BREAK_AT_CREATE=2", HOST.breakSignal},
      {"SIGTERM while a piece's file is made", "FDFCUT_BREAK_AT_CREATE=2", HOST.termSignal},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.where);
    bool key = row.signal == HOST.breakSignal;
    ScopedTempDir dir;
    writeFile("FORMS.TXT", forms);
    RunOutcome outcome =
        runProgram(dir.path(),
                   RunSetup{.typed = "FORMS.TXT\n",
                            .environment = withFaultShim(
                                {row.landing, "FDFCUT_BREAK_SIGNAL=" + std::to_string(row.signal)}),
                            .timeoutMs = 5000});
    EXPECT_EQ(outcome.status, key ? 255 : 128 + row.signal);
    EXPECT_EQ(outcome.transcript, WELCOME + (key ? "^C\r\n" : ""));
    EXPECT_EQ(outcome.errors, "ATTENTION : pdf2.fdf ETAIT INCOMPLET, IL EST SUPPRIME\r\n");
    EXPECT_EQ(readFile("pdf1.fdf"), one);
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"FORMS.TXT", "pdf1.fdf"}));
  }
}

// Bytes after a %%EOF that left the buffer before a later %%EOF showed
// they were an update are read again from the file. A file that changed
// or failed meanwhile ends the run as a failed read, and the piece under
// way goes; a short read is only read on; and the offsets are the file's
// own, whatever was read of it before the cut (a standard input whose
// first line, the typed name, is empty). The next form's half mebibyte
// of blanks has the update written while its syntax is read beside.
TEST(FaultTest, TheReReadOfTheInputChecksWhatItReads) {
  const std::string update = one + "\r\n" + std::string(3 << 20, ' ') +
                             "\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(Dupond)>>]>>>>\r\n" +
                             "endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF";
  const std::string next = std::string(two).insert(two.find("1 0 obj"), std::string(1 << 19, ' '));
  const std::string input = update + "\r\n" + next;
  const std::string REMOVED = "ATTENTION : pdf1.fdf ETAIT INCOMPLET, IL EST SUPPRIME\r\n";
  const struct {
    const char* why;
    const char* fault;  // FDFCUT_REREAD, or none
    bool throughStdin;
    int status;
    std::string errors;
  } cases[] = {
      {"the file made shorter before the re-read", "shorter", false, HOST_INPUT_CHANGED,
       explained("FORMS.TXT NE PEUT PAS ETRE LU", "IL A CHANGE PENDANT LE DECOUPAGE") + REMOVED},
      {"a re-read that fails", "fails", false, HOST.ioError,
       explained("FORMS.TXT NE PEUT PAS ETRE LU", systemError(HOST.ioError)) + REMOVED},
      {"a re-read that gives a few bytes at a time", "short", false, 0, ""},
      {"a standard input whose first line is empty", nullptr, true, 0, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    if (row.fault != nullptr && HOST.faultShim == nullptr) {
      std::printf("skipped here: %s: the host cannot load a library into a program\n", row.why);
      continue;
    }
    ScopedTempDir dir;
    writeFile("FORMS.TXT", row.throughStdin ? "\r\n" + input : input);
    RunSetup setup{.typed = "FORMS.TXT\n", .arguments = {"--whole-forms"}};
    if (row.throughStdin) {
      setup.stdinPath = "FORMS.TXT";
      setup.arguments = {"--whole-forms"};
    }
    if (row.fault != nullptr)
      setup.environment = withFaultShim({std::string("FDFCUT_REREAD=") + row.fault});
    RunOutcome outcome = runProgram(dir.path(), setup);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.errors, row.errors);
    if (row.status != 0) {
      EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"FORMS.TXT"}));
      continue;
    }
    EXPECT_EQ(outcome.transcript, WELCOME + CLOSING);
    EXPECT_EQ(readFile("pdf1.fdf"), update + "\r\n");
    EXPECT_EQ(readFile("pdf2.fdf"), next);
  }
}

// The default cut of a file by name has its syntax read on a second thread
// from the file again, at each offset: read in scraps, it tells what the
// cut of the same bytes through a pipe tells, where the bytes that count
// lie across many reads (an update, a value left open with a %%EOF in it,
// a form after a megabyte of blanks), and from where the input begins in
// a standard input that is the file. A read there that fails is the
// input's failed read: the pieces are made by then, and whole, but what
// they hold could not be told.
TEST(FaultTest, TheSyntaxReadBesideTellsWhatTheCutRead) {
  const std::string update = one + "\r\n" + std::string(3 << 20, ' ') +
                             "\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(Dupond)>>]>>>>\r\n" +
                             "endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF";
  std::string open = two;
  open.insert(open.find("(Durand)") + 1, "C:\\dossier\\");
  open.insert(open.find("(C:"), std::string(1 << 20, ' '));
  const std::string input = update + "\r\n" + open + "\r\n" + one + "\r\n" + two;
  ScopedTempDir reference;
  RunOutcome piped = runProgram(reference.path(), RunSetup{.typed = "\n" + input});
  ASSERT_EQ(piped.status, 0);
  ASSERT_NE(piped.errors, "");  // the cut names pieces: the syntax was read
  std::vector<std::string> pieces = entriesOf(reference.path());
  // By name, the way out names the file.
  std::string told = piped.errors;
  const std::string wayOut = "fdfcut --whole-forms\r\n";
  ASSERT_NE(told.find(wayOut), std::string::npos);
  told.insert(told.find(wayOut) + wayOut.size() - 2, " FORMS.TXT");
  const struct {
    const char* why;
    const char* fault;  // FDFCUT_REREAD, or none
    bool throughStdin;  // the file is the standard input, after an empty first line
    int status;
    std::string errors;
  } cases[] = {
      {"read at once", nullptr, false, 0, told},
      {"read a few bytes at a time", "short", false, 0, told},
      {"a standard input that is the file", nullptr, true, 0, piped.errors},
      {"a read that fails", "fails", false, HOST.ioError,
       explained("FORMS.TXT NE PEUT PAS ETRE LU", systemError(HOST.ioError))},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    if (row.fault != nullptr && HOST.faultShim == nullptr) {
      std::printf("skipped here: %s: the host cannot load a library into a program\n", row.why);
      continue;
    }
    if (row.status != 0 && std::thread::hardware_concurrency() < 2) {
      std::printf("skipped here: %s: one processor reads the syntax in turn\n", row.why);
      continue;
    }
    ScopedTempDir dir;
    writeFile("FORMS.TXT", row.throughStdin ? "\n" + input : input);
    RunSetup setup{.typed = "FORMS.TXT\n"};
    if (row.throughStdin) setup.stdinPath = "FORMS.TXT";
    if (row.fault != nullptr)
      setup.environment = withFaultShim({std::string("FDFCUT_REREAD=") + row.fault});
    RunOutcome outcome = runProgram(dir.path(), setup);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.errors, row.errors);
    if (row.status == 0) {
      EXPECT_EQ(outcome.transcript, piped.transcript);
    }
    std::vector<std::string> made = entriesOf(dir.path());
    made.erase(std::find(made.begin(), made.end(), "FORMS.TXT"));
    EXPECT_EQ(made, pieces);
    for (const std::string& piece : pieces)
      EXPECT_EQ(readFile(piece), readFile(reference.path() / piece)) << piece;
  }
}

// Every interruption that the program sees, wherever it lands in a piece
// (its head, its body, its tail, or past a %%EOF where the cut by whole
// forms waits for what follows), in both modes: the piece being written
// is removed and named, the pieces before it stay whole, and the status
// is the break key's or the signal's own. The standard input stalls there,
// so the interruption lands where it is meant to.
TEST(FaultTest, AnInterruptionLeavesNoShortPiece) {
  if (!HOST.signals) GTEST_SKIP() << "skipped: the host has no signals to send";
  const std::size_t inTail = two.find("%%EOF") + 2;
  const struct {
    const char* where;
    std::string typed;
  } landings[] = {
      {"in the head", "\n" + one + "\r\n" + two.substr(0, 10)},
      {"in the body", "\n" + one + "\r\n" + two.substr(0, 60)},
      {"in the tail", "\n" + one + "\r\n" + two.substr(0, inTail)},
      // A piece under way that many reads of the pipe have gone into.
      {"in a long body", "\n" + one + "\r\n" + two.substr(0, 60) + std::string(200000, 'x')},
  };
  const int signals[] = {HOST.breakSignal, HOST.termSignal, HOST.hangUpSignal, HOST.quitSignal};
  const std::string REMOVED = "ATTENTION : pdf2.fdf ETAIT INCOMPLET, IL EST SUPPRIME\r\n";
  for (int signal : signals) {
    bool key = signal == HOST.breakSignal;
    for (bool wholeForms : {false, true}) {
      for (const auto& landing : landings) {
        SCOPED_TRACE(std::string(landing.where) + (wholeForms ? ", by whole forms" : "") +
                     ", signal " + std::to_string(signal));
        ScopedTempDir dir;
        RunSetup setup{.typed = landing.typed, .breakAfterMs = 200, .breakSignal = signal};
        if (wholeForms) setup.arguments = {"--whole-forms"};
        RunOutcome outcome = runProgram(dir.path(), setup);
        EXPECT_EQ(outcome.status, key ? 255 : 128 + signal);
        EXPECT_EQ(outcome.transcript, WELCOME + (key ? "^C\r\n" : ""));
        EXPECT_EQ(outcome.errors, REMOVED);
        EXPECT_EQ(readFile("pdf1.fdf"), wholeForms ? one + "\r\n" : one);
        EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"pdf1.fdf"}));
      }
    }
    SCOPED_TRACE("past the %%EOF of the last form so far, signal " + std::to_string(signal));
    ScopedTempDir dir;
    RunOutcome outcome = runProgram(dir.path(), RunSetup{.typed = "\n" + one + "\r\n",
                                                         .arguments = {"--whole-forms"},
                                                         .breakAfterMs = 200,
                                                         .breakSignal = signal});
    EXPECT_EQ(outcome.status, key ? 255 : 128 + signal);
    EXPECT_EQ(outcome.errors, "ATTENTION : pdf1.fdf ETAIT INCOMPLET, IL EST SUPPRIME\r\n");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
  }
}

TEST(FaultTest, BreakKeyRightBeforeAReadEndsTheRun) {
  if (HOST.faultShim == nullptr)
    GTEST_SKIP() << "skipped: the host cannot load a library into a program";
  struct GapCase {
    const char* why;
    const char* read;  // which read of the standard input the key lands in
    std::string typed;
    std::string screen;
  };
  const GapCase cases[] = {
      {"at the prompt", "1", "", QUESTION_SCREEN},
      {"while cutting the standard input after an empty name", "2", "\n", WELCOME},
  };
  for (const GapCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    RunOutcome outcome = runProgram(
        dir.path(),
        RunSetup{.typed = row.typed,
                 .holdStdin = true,
                 .environment = withFaultShim({std::string("FDFCUT_BREAK_AT_READ=") + row.read}),
                 .timeoutMs = 5000});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.transcript, row.screen + "^C\r\n");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
  }
}

// The ^C cannot be written, yet the run ends; the standard output took the
// dialogue, and the cut waits for more of the standard input in the middle
// of a piece: the piece goes first, and the line that says so is written.
TEST(FaultTest, BreakKeyEndsTheRunWhenStandardOutputTakesNothing) {
  if (!HOST.nonBlockingPipes) GTEST_SKIP() << "skipped: the host's runner has no full pipe to give";
  for (bool wholeForms : {false, true}) {
    SCOPED_TRACE(wholeForms ? "by whole forms" : "the default cut");
    ScopedTempDir dir;
    RunSetup setup{.typed = "\n" + one + "\r\n" + two.substr(0, 60),
                   .breakDelayUs = 500000,
                   .holdStdin = true,
                   .fullStdout = true,
                   .stdoutRoom = WELCOME.size(),
                   .timeoutMs = 5000};
    if (wholeForms) setup.arguments = {"--whole-forms"};
    RunOutcome outcome = runProgram(dir.path(), setup);
    EXPECT_EQ(outcome.status, 255);
    EXPECT_LT(outcome.secondsAfterBreak, 2.0);
    EXPECT_EQ(outcome.errors, "ATTENTION : pdf2.fdf ETAIT INCOMPLET, IL EST SUPPRIME\r\n");
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"pdf1.fdf"}));
  }
}

// Host behaviours that must not change what the cut makes.
TEST(FaultTest, HostQuirksLeaveTheCutAlone) {
  struct QuirkCase {
    const char* why;
    std::function<void()> prepare;
    RunSetup setup;
    bool needsSymlinks = false;
    bool needsNonBlockingPipes = false;
  };
  const QuirkCase cases[] = {
      {.why = "a dangling link as a piece name creates its target",
       .prepare =
           [] {
             writeFile("FORMS.TXT", forms);
             fs::create_symlink("made.fdf", "pdf1.fdf");
           },
       .setup = {.typed = "FORMS.TXT\n"},
       .needsSymlinks = true},
      {.why = "an inherited ignore of the break key is kept",
       .prepare = [] {},
       .setup = {.typed = "\n" + forms, .breakAfterMs = 100, .ignoreBreak = true}},
      {.why = "an empty typed line ended by a lone CR",
       .prepare = [] {},
       .setup = {.typed = "\r" + forms}},
      {.why = "an empty typed line ended by CR LF",
       .prepare = [] {},
       .setup = {.typed = "\r\n" + forms}},
      {.why = "standard input left non-blocking by the parent, fed slowly",
       .prepare = [] {},
       .setup =
           {.typed = "\n" + forms, .feedChunk = 97, .feedPauseMs = 5, .nonBlockingStdin = true},
       .needsSymlinks = false,
       .needsNonBlockingPipes = true},
  };
  for (const QuirkCase& row : cases) {
    SCOPED_TRACE(row.why);
    if (row.needsSymlinks && !HOST.symlinks) {
      std::printf("skipped: %s: %s\n", row.why, NO_SYMLINKS);
      continue;
    }
    if (row.needsNonBlockingPipes && !HOST.nonBlockingPipes) {
      std::printf("skipped here: %s: the host's runner has no non-blocking pipes\n", row.why);
      continue;
    }
    ScopedTempDir dir;
    row.prepare();
    RunOutcome outcome = runProgram(dir.path(), row.setup);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript, WELCOME + CLOSING);
    EXPECT_EQ(readFile("pdf1.fdf"), one);
    EXPECT_EQ(readFile("pdf2.fdf"), "\r\n" + two);
    EXPECT_EQ(readFile("pdf3.fdf"), "\r\n" + three);
    EXPECT_FALSE(fs::exists("pdf4.fdf"));
    if (fs::is_symlink("pdf1.fdf")) {
      EXPECT_EQ(readFile("made.fdf"), one);
    }
  }
}

// A reader slower than the program gets every byte: writes that the pipe
// takes in part go on with the rest.
// A FIFO that a program reads is no file for a piece either: nothing is
// written to it, and it stays a FIFO.
TEST(FaultTest, PieceNameHeldByAFifoWithAReaderIsRefused) {
  if (!HOST.fifos) GTEST_SKIP() << "skipped: the host has no named pipes in its file system";
  ScopedTempDir dir;
  writeFile("FORMS.TXT", one);
  ASSERT_TRUE(makeFifo("pdf1.fdf"));
  std::function<std::string()> drain = readFifoMeanwhile("pdf1.fdf");
  RunOutcome outcome = runProgram(dir.path(), RunSetup{.typed = "FORMS.TXT\n", .timeoutMs = 2000});
  EXPECT_EQ(drain(), "");
  EXPECT_EQ(outcome.status, HOST.notAFile);
  EXPECT_EQ(outcome.errors,
            explained("pdf1.fdf NE PEUT PAS ETRE CREE", "CE N EST PAS UN FICHIER ORDINAIRE"));
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"FORMS.TXT", "pdf1.fdf"}));
}

}  // namespace
