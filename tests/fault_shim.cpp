// Loaded into the program with LD_PRELOAD by the tests: the Nth read of the
// standard input (FDFCUT_BREAK_AT_READ=N) raises SIGINT just before the real
// read. A break key that is only noted, and looked at before the read,
// lands in exactly that gap: the read then waits for input that never comes.
// Likewise the Nth write to a file that is not a standard handle
// (FDFCUT_BREAK_AT_WRITE=N): the key lands while a piece is written. With
// FDFCUT_EDITOR_FAILS set, the line editor cannot start.
#include <dlfcn.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" ssize_t read(int descriptor, void* to, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  static long breakAt = [] {
    const char* setting = std::getenv("FDFCUT_BREAK_AT_READ");
    return setting != nullptr ? std::atol(setting) : 0L;
  }();
  static long reads = 0;
  if (descriptor == STDIN_FILENO && ++reads == breakAt) raise(SIGINT);
  return realRead(descriptor, to, count);
}

extern "C" ssize_t writev(int descriptor, const iovec* parts, int count) {
  using Writev = ssize_t (*)(int, const iovec*, int);
  static Writev realWritev = reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
  static long breakAt = [] {
    const char* setting = std::getenv("FDFCUT_BREAK_AT_WRITE");
    return setting != nullptr ? std::atol(setting) : 0L;
  }();
  static long writes = 0;
  if (descriptor > STDERR_FILENO && ++writes == breakAt) raise(SIGINT);
  return realWritev(descriptor, parts, count);
}

extern "C" void* el_init(const char* program, FILE* in, FILE* out, FILE* error) {
  using Init = void* (*)(const char*, FILE*, FILE*, FILE*);
  if (std::getenv("FDFCUT_EDITOR_FAILS") != nullptr) return nullptr;
  static Init realInit = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "el_init"));
  return realInit(program, in, out, error);
}
