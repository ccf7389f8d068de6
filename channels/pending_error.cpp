// The pending error number.
#include "channels/pending_error.h"

namespace fdfcut {

thread_local int pendingError = 0;
thread_local FailedOperation pendingFailure;

void noteError(int number) { noteFailure(number, Operation::Unknown, Stream::NamedFile); }

void noteFailure(int number, Operation operation, Stream stream, std::string_view file) {
  // Leaves before pendingFailure is touched, so the number and its description stay a pair: with 2
  // pending, a later 5 changes neither.
  if (pendingError != 0) return;
  pendingError = number;
  pendingFailure = {operation, stream, std::string(file)};
}

int takeError() {
  int number = pendingError;
  pendingError = 0;
  // Releases the description too, so no old file name outlives its number.
  pendingFailure = {};
  return number;
}

}  // namespace fdfcut
