// The pending error number and the only two ways a run ends: normally, or
// with the one-line failure report.
#pragma once

#include <source_location>
#include <string>

// The number of the failed operation that nobody has checked yet; 0 when
// there is none. Channel operations set it, only takeError clears it.
extern int pendingError;

// Returns pendingError and clears it.
int takeError();

// The report line for a failure: "Runtime error NNN at XXXX:XXXX." and CR LF.
// The location tells call sites apart: the first group stands for the source
// file, the second is the line.
std::string failureReport(int number, std::source_location where);

// Ends the run with the failure report on the standard output and the low
// 8 bits of the number as the exit status. The console channels are closed
// first so that what they hold is shown before the report.
[[noreturn]] void failRun(int number,
                          std::source_location where = std::source_location::current());

// Closes the console channels and exits with the status.
[[noreturn]] void endRun(int status);

// Ends the run through failRun when an operation has left a number in
// pendingError. Called on the line right after every channel operation, so
// that the report names the failing call site.
inline void checkIo(std::source_location where = std::source_location::current()) {
  if (pendingError != 0) [[unlikely]]
    failRun(pendingError, where);
}
