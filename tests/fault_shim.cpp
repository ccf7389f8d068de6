// Loaded into the program with LD_PRELOAD by the tests: the Nth read of the
// standard input (FDFCUT_BREAK_AT_READ=N) raises SIGINT just before the real
// read. A break key that is only noted, and looked at before the read,
// lands in exactly that gap: the read then waits for input that never comes.
// Likewise the Nth write to a file that is not a standard handle
// (FDFCUT_BREAK_AT_WRITE=N): the key lands while a piece is written. With
// FDFCUT_EDITOR_FAILS set, the line editor cannot start. FDFCUT_REREAD
// makes the reads of a file again at an offset find it shorter (the file
// is cut there first), fail with EIO, or give a few bytes at a time.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

namespace {

ssize_t rereadFault(int descriptor, void* to, size_t count, off_t offset,
                    ssize_t (*real)(int, void*, size_t, off_t)) {
  const char* mode = std::getenv("FDFCUT_REREAD");
  if (mode == nullptr) return real(descriptor, to, count, offset);
  if (std::strcmp(mode, "fails") == 0) {
    errno = EIO;
    return -1;
  }
  if (std::strcmp(mode, "shorter") == 0) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
      path[length] = '\0';
      if (truncate(path, offset) != 0) return -1;
    }
  }
  if (std::strcmp(mode, "short") == 0 && count > 1000) count = 1000;
  return real(descriptor, to, count, offset);
}

}  // namespace

extern "C" ssize_t pread(int descriptor, void* to, size_t count, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static Pread realPread = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
  return rereadFault(descriptor, to, count, offset, realPread);
}

extern "C" ssize_t pread64(int descriptor, void* to, size_t count, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static Pread realPread = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
  return rereadFault(descriptor, to, count, offset, realPread);
}

extern "C" void* el_init(const char* program, FILE* in, FILE* out, FILE* error) {
  using Init = void* (*)(const char*, FILE*, FILE*, FILE*);
  if (std::getenv("FDFCUT_EDITOR_FAILS") != nullptr) return nullptr;
  static Init realInit = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "el_init"));
  return realInit(program, in, out, error);
}
