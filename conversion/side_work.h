// A second thread for work that can go on while the main thread waits on
// the system: the syntax under a span of a piece is read while the span's
// bytes go to the piece's file. The thread is made at the first call and
// lives as long as the program; signals never land on it, so the break
// key's handlers still stop the thread that makes the pieces. Where the
// host has one processor, or makes no thread, the work runs in turn.
#pragma once

#include <cstddef>

namespace fdfcut {

// The least syntax worth reading on the side thread: one that sleeps takes
// 25 to 50 microseconds to wake (measured in a virtual machine), as long
// as the syntax of 256 KiB takes. A pipe's reads of 64 KiB are not worth it.
inline constexpr std::size_t WORTH_BESIDE = 256 * 1024;

// Runs `beside` on the side thread and `here` on the calling one, and
// returns once both are done.
// REQUIRES: the two touch nothing in common but what both only read.
template <typename Beside, typename Here>
void runAlongside(Beside& beside, Here& here);

// Whether work handed to the side thread runs alongside the caller rather
// than in turn, at once: false with one processor or no thread.
bool besideRunsAlongside();

// The untyped form that runAlongside hands its work to.
using SideCall = void (*)(void* work);
void startBeside(SideCall call, void* work);
void waitBeside();

template <typename Beside, typename Here>
void runAlongside(Beside& beside, Here& here) {
  startBeside([](void* work) { (*static_cast<Beside*>(work))(); }, &beside);
  here();
  waitBeside();
}

}  // namespace fdfcut
