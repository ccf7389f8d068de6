#include "channels/run_end.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/test_support.h"

using namespace fdfcut;

namespace {

// The report goes to standard output, while death tests match standard
// error: the statements below send the one onto the other.
// Written for the simple regular expressions that death tests use on
// Windows: no brackets, no braces; failureReport's own test checks the form.
// Windows reads the dying test's output as text, without the CR.
const char* const REPORT_PATTERN = "^Runtime error %s at \\w\\w\\w\\w:\\w\\w\\w\\w\\.\r?\n$";

std::string reportPattern(const char* digits) {
  char pattern[128];
  std::snprintf(pattern, sizeof pattern, REPORT_PATTERN, digits);
  return pattern;
}

TEST(RunEndDeathTest, FailRunReportsThreeDigitsAndExitsWithTheNumber) {
  struct ReportCase {
    int number;
    const char* digits;
  };
  const ReportCase cases[] = {{2, "002"}, {28, "028"}, {101, "101"}, {105, "105"}};
  for (const ReportCase& row : cases) {
    SCOPED_TRACE(row.digits);
    EXPECT_EXIT(
        {
          sendStandardOutputToStandardError();
          failRun(row.number);
        },
        testing::ExitedWithCode(row.number), reportPattern(row.digits));
  }
}

TEST(RunEndDeathTest, CheckIoEndsTheRunOnlyWhenAnErrorIsPending) {
  takeError();
  checkIo();  // nothing pending: the test goes on
  EXPECT_EXIT(
      {
        sendStandardOutputToStandardError();
        pendingError = 104;
        checkIo();
      },
      testing::ExitedWithCode(104), reportPattern("104"));
}

// A helper whose default argument must name the line that calls it.
CallSite caller(CallSite where = CallSite::here()) { return where; }

TEST(RunEndTest, EachCallSiteHasItsOwnLocation) {
  EXPECT_EQ(caller().line, static_cast<unsigned>(__LINE__));
  CallSite first = CallSite::here();
  CallSite second = CallSite::here();
  EXPECT_NE(failureReport(9, first), failureReport(9, second));
  EXPECT_EQ(failureReport(9, first), failureReport(9, first));
  EXPECT_TRUE(std::regex_match(failureReport(9, first),
                               std::regex("Runtime error 009 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")));
  // Windows numbers go past 999: they keep all their digits.
  EXPECT_TRUE(std::regex_match(failureReport(1450, first),
                               std::regex("Runtime error 1450 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")));
}

TEST(RunEndTest, TakeErrorClearsThePendingNumber) {
  pendingError = 13;
  EXPECT_EQ(takeError(), 13);
  EXPECT_EQ(takeError(), 0);
}

}  // namespace
