// The break key on POSIX hosts, shared by their two host files: the SIGINT
// handler notes the key, and jumps out of a system call that waits for it.
//
// Testing a flag and then calling read leaves a gap: a signal that lands
// between the two is noted, but the read then waits for input all the same.
// Here the handler itself ends the wait, wherever the signal lands: before
// the call it finds the jump armed and takes it; inside the call it
// interrupts it and takes it.
#pragma once

#include <setjmp.h>
#include <signal.h>

extern volatile sig_atomic_t breakNoted;
extern volatile sig_atomic_t breakJumpArmed;
extern sigjmp_buf breakJump;

// What a call cut short by the break key yields; system calls yield -1 at
// worst.
inline constexpr long BROKEN_CALL = -2;

// Makes one system call, or yields BROKEN_CALL (and forgets the key) when
// the break key was pressed before or during it. The jump does not restore
// the signal mask, so SIGINT stays blocked after it: the break ends the run,
// and a second Ctrl-C must not cut that short.
template <typename Call>
long unlessBroken(Call call) {
  if (sigsetjmp(breakJump, 0) == 0) {
    breakJumpArmed = 1;
    if (breakNoted == 0) {
      long result = call();
      breakJumpArmed = 0;
      return result;
    }
    breakJumpArmed = 0;
  }
  breakNoted = 0;
  return BROKEN_CALL;
}
