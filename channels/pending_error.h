// The one process-wide record of a failed operation that nobody has checked
// yet. Channel operations set it; the run's checks read it.
#pragma once

namespace fdfcut {

// The number of the failed operation; 0 when there is none. Only takeError
// clears it.
extern int pendingError;

// Sets pendingError to `number` unless one is pending already: the first
// failure is the one worth reporting, a later one is its echo.
void noteError(int number);

// Returns pendingError and clears it.
int takeError();

}  // namespace fdfcut
