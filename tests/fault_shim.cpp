// Loaded into the program with LD_PRELOAD by the tests: the Nth read of the
// standard input (FDFCUT_BREAK_AT_READ=N) raises SIGINT just before the real
// read. A break key that is only noted, and looked at before the read,
// lands in exactly that gap: the read then waits for input that never comes.
// Likewise the Nth write to a file that is not a standard handle
// (FDFCUT_BREAK_AT_WRITE=N): the key lands while a piece is written; and
// the Nth file made (FDFCUT_BREAK_AT_CREATE=N), where it lands while a
// piece's file is made. FDFCUT_BREAK_SIGNAL=N sends signal N instead. With
// FDFCUT_EDITOR_FAILS set, the line editor cannot start. FDFCUT_REREAD
// makes the reads of a file again at an offset find it shorter (the file
// is cut there first), fail with EIO, or give a few bytes at a time.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : 0L;
}

void sendBreak() {
  static long number = setting("FDFCUT_BREAK_SIGNAL");
  raise(number != 0 ? static_cast<int>(number) : SIGINT);
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* to, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  static long breakAt = setting("FDFCUT_BREAK_AT_READ");
  static long reads = 0;
  if (descriptor == STDIN_FILENO && ++reads == breakAt) sendBreak();
  return realRead(descriptor, to, count);
}

extern "C" ssize_t writev(int descriptor, const iovec* parts, int count) {
  using Writev = ssize_t (*)(int, const iovec*, int);
  static Writev realWritev = reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
  static long breakAt = setting("FDFCUT_BREAK_AT_WRITE");
  static long writes = 0;
  if (descriptor > STDERR_FILENO && ++writes == breakAt) sendBreak();
  return realWritev(descriptor, parts, count);
}

// The program is built for large files, so glibc makes its opens open64.
extern "C" int open64(const char* path, int flags, ...) {
  using Open = int (*)(const char*, int, ...);
  static Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  static long breakAt = setting("FDFCUT_BREAK_AT_CREATE");
  static long creates = 0;
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
    if (++creates == breakAt) sendBreak();
  }
  return realOpen(path, flags, mode);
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
