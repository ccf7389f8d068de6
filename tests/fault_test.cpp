// Spoils the run's surroundings and checks that every failure ends as the
// program promises: the report and the error number (or ^C and 255), with
// the pieces finished before it intact. The faults are ones that root cannot
// bypass, since CI runs as root.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

struct FaultCase {
  const char* why;
  std::function<void()> prepare;  // run in the fresh directory
  RunSetup setup;
  int status;
  std::string screen;               // the transcript before the report, if it is seen
  const char* site;                 // the failing call site, where a report is seen
  std::vector<std::string> pieces;  // what must stand finished on disk
};

const std::string one = document("Dupont");
const std::string two = document("Durand");
const std::string three = document("Martin");
const std::string forms = one + "\r\n" + two + "\r\n" + three;
const std::string big = document(std::string(3000, 'v'));

TEST(FaultTest, EveryFailureEndsAsPromised) {
  const FaultCase cases[] = {
      {"a piece that links to a full disk",
       [] {
         writeFile("FORMS.TXT", forms);
         fs::create_symlink("/dev/full", "pdf1.fdf");
       },
       {.typed = "FORMS.TXT\n"},
       ENOSPC,
       WELCOME,
       "piece close",
       {}},
      {"a failure in piece 3 leaves pieces 1 and 2 as they were cut",
       [] {
         writeFile("FORMS.TXT", forms);
         fs::create_symlink("/dev/full", "pdf3.fdf");
       },
       {.typed = "FORMS.TXT\n"},
       ENOSPC,
       WELCOME,
       "piece close",
       {one, "\r\n" + two}},
      {"a file size limit shorter than a piece is a short write",
       [] { writeFile("FORMS.TXT", big); },
       {.typed = "FORMS.TXT\n", .fileSizeLimit = 2000},
       101,
       WELCOME,
       "piece close",
       {}},
      {"a piece name held by a directory",
       [] {
         writeFile("FORMS.TXT", forms);
         fs::create_directory("pdf2.fdf");
       },
       {.typed = "FORMS.TXT\n"},
       EISDIR,
       WELCOME,
       "piece create",
       {one}},
      {"a piece named like the input does not destroy it",
       [] { writeFile("pdf1.fdf", forms); },
       {.typed = "pdf1.fdf\n"},
       EBUSY,
       WELCOME,
       "piece create",
       {forms}},
      {"a piece that links to the input does not destroy it",
       [] {
         writeFile("FORMS.TXT", forms);
         fs::create_symlink("FORMS.TXT", "pdf2.fdf");
       },
       {.typed = "FORMS.TXT\n"},
       EBUSY,
       WELCOME,
       "piece create",
       {one, forms}},
      {"an input that opens but cannot be read",
       [] {},
       {.typed = "/proc/self/mem\n"},
       EIO,
       WELCOME,
       "end test",
       {}},
      {"standard input closed",
       [] {},
       {.closeStdin = true},
       EBADF,
       QUESTION_SCREEN,
       "console read",
       {}},
      {"standard output on a full disk",
       [] { writeFile("FORMS.TXT", forms); },
       {.typed = "FORMS.TXT\n", .stdoutPath = "/dev/full"},
       ENOSPC,
       "",
       nullptr,
       {}},
      {"standard output closed",
       [] { writeFile("FORMS.TXT", forms); },
       {.typed = "FORMS.TXT\n", .closeStdout = true},
       EBADF,
       "",
       nullptr,
       {}},
  };
  std::map<std::string, std::string> locationOfSite;
  for (const FaultCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    row.prepare();
    std::vector<std::string> before = entriesOf(dir.path());
    RunOutcome outcome = runProgram(dir.path(), row.setup);
    EXPECT_EQ(outcome.status, row.status);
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

TEST(FaultTest, BreakKeyAtThePromptEndsWith255) {
  ScopedTempDir dir;
  RunOutcome outcome = runProgram(dir.path(), RunSetup{.breakAtPrompt = true});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.transcript, QUESTION_SCREEN + "^C\r\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

}  // namespace
