#include "channels/run_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/test_support.h"

using namespace fdfcut;

namespace {

// The report goes to standard output, while death tests match standard
// error: the statements below send the one onto the other. The dying test's
// standard error must then be the report alone, with `digits`; Windows
// reads that output as text, without the CR.
class IsReport : public testing::MatcherInterface<const std::string&> {
 public:
  explicit IsReport(std::string digits) : digits_(std::move(digits)) {}
  bool MatchAndExplain(const std::string& output, testing::MatchResultListener*) const override {
    std::string text = output;
    if (text.ends_with('\n') && !text.ends_with("\r\n")) {
      text.pop_back();
      text += "\r\n";
    }
    std::smatch report;
    if (std::regex_match(text, report, std::regex(REPORT_PATTERN)) && report[1] == digits_)
      return true;
    // Death tests print no explanation of their own: what the dying test
    // wrote shows here, even when it is nothing.
    std::printf("the dying test wrote %zu bytes to its standard error: %s\n", output.size(),
                testing::PrintToString(output).c_str());
    return false;
  }
  void DescribeTo(std::ostream* os) const override { *os << "is the report of " << digits_; }

 private:
  std::string digits_;
};

testing::Matcher<const std::string&> isReport(const char* digits) {
  return testing::MakeMatcher(new IsReport(digits));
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
        testing::ExitedWithCode(row.number), isReport(row.digits));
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
      testing::ExitedWithCode(104), isReport("104"));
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
