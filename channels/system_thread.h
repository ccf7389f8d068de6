// A thread besides the main one, as the host system makes it. Each host
// has its own implementation beside this header, picked by the build.
#pragma once

namespace fdfcut {

// Starts `run(context)` on a thread of its own, which runs until the
// process ends and never takes a signal meant for the process: the break
// key's handlers always stop the thread that makes the pieces. Yields
// whether the host made it.
bool startThread(void (*run)(void* context), void* context);

// How many processors the program may run on; at least 1.
unsigned processorCount();

}  // namespace fdfcut
