// The record of a failed operation that nobody has checked yet, one per
// thread: a thread that reads the input beside the cut keeps its failures
// to itself until the main thread takes them over. Channel operations set
// it; the run's checks read it.
#pragma once

#include <string>
#include <string_view>

namespace fdfcut {

// The number of the failed operation; 0 when there is none. Only takeError
// clears it.
extern thread_local int pendingError;

// What the failed operation was doing, so that the run can say it in words.
enum class Operation { Unknown, Open, Create, Read, Write, Close, Remove };
enum class Stream { NamedFile, StandardInput, StandardOutput };
struct FailedOperation {
  Operation operation = Operation::Unknown;
  Stream stream = Stream::NamedFile;
  std::string file;  // as the channel was bound to it, for a NamedFile
};

// What failed along with pendingError; as it stands when nothing is pending.
extern thread_local FailedOperation pendingFailure;

// Sets pendingError to `number` unless one is pending already: the first
// failure is the one worth reporting, a later one is its echo.
void noteError(int number);

// As noteError, and records what failed with the number.
void noteFailure(int number, Operation operation, Stream stream, std::string_view file = {});

// Returns pendingError and clears it, and what failed with it.
int takeError();

}  // namespace fdfcut
