// The pending error number.
#include "channels/pending_error.h"

namespace fdfcut {

int pendingError = 0;

void noteError(int number) {
  if (pendingError == 0) pendingError = number;
}

int takeError() {
  int number = pendingError;
  pendingError = 0;
  return number;
}

}  // namespace fdfcut
