// The break key on Windows hosts, shared by their two host files. The
// console runs its handler on a thread of its own; the handler notes the
// key and cancels the main thread's blocking read or write until the main
// thread has taken note, so that a wait begun just after a look at the key
// is cut short all the same.
#pragma once

// Takes note of the key, which stops the cancels; yields whether it was
// pressed. A wait that a cancel cut short calls it before anything else.
bool takeNotedBreak();
