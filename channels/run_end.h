// The only two ways a run ends: normally, or with the one-line failure
// report. (The break key ends it in the host's handler.)
#pragma once

#include <string>

#include "channels/pending_error.h"

namespace fdfcut {

// Where an operation is checked. std::source_location would serve, but the
// clang that builds the fuzz target cannot compile it with this standard
// library; the builtins behind it work with both compilers.
struct CallSite {
  static constexpr CallSite here(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return {file, line};
  }
  const char* file;
  unsigned line;
};

// The report line for a failure: "Runtime error NNN at XXXX:XXXX." and CR LF.
// The location tells call sites apart: the first group stands for the source
// file, the second is the line.
std::string failureReport(int number, CallSite where);

// Ends the run with the failure report on the standard output and the
// number as the exit status (of which POSIX hosts keep the low 8 bits). The
// console channels are closed first so that what they hold is shown before
// the report.
[[noreturn]] void failRun(int number, CallSite where = CallSite::here());

// A line that the next failure report is to end with, on the standard
// error after the explanation: what the failure did to the piece under way.
void noteAfterFailure(std::string line);

// Closes the console channels and exits with the status, after the
// close-window prompt unless `answered` says the user has just pressed a
// key there.
[[noreturn]] void endRun(int status, bool answered = false);

// Ends the run through failRun when an operation has left a number in
// pendingError. Called on the line right after every channel operation, so
// that the report names the failing call site.
inline void checkIo(CallSite where = CallSite::here()) {
  if (pendingError != 0) [[unlikely]]
    failRun(pendingError, where);
}

}  // namespace fdfcut
