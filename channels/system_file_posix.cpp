// Files on POSIX hosts, through descriptors. The system's close is called
// as ::close, since the channels' own close(TextChannel&) shares its name.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "channels/system_file.h"

namespace fdfcut {

namespace {

// Repeats a call that a signal interrupted, and waits for a descriptor that
// the parent left non-blocking (which must not change it, since the parent
// shares it) to be ready for `events`; yields -1 with errno set, or what the
// call yields.
template <typename Call>
long retried(Call call, int descriptor = -1, short events = 0) {
  for (;;) {
    long result = call();
    if (result != -1) return result;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || descriptor < 0) return -1;
    pollfd ready = {descriptor, events, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

int describe(int descriptor, struct stat& about, FileIdentity& identity) {
  if (fstat(descriptor, &about) != 0) return errno;
  // A directory opens for reading here, but it is not a file to cut.
  if (S_ISDIR(about.st_mode)) return EISDIR;
  identity = {true, static_cast<std::uint64_t>(about.st_dev),
              static_cast<std::uint64_t>(about.st_ino), S_ISREG(about.st_mode), 0};
  // A standard input that is a file may have been read before it was
  // opened (the typed name's line): its offsets start where it stands.
  if (identity.regular) {
    off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    if (at > 0) identity.origin = static_cast<std::uint64_t>(at);
  }
#ifdef F_SETPIPE_SZ
  // A pipe of 64 KiB hands over a read of at most that much: with room for
  // a mebibyte, the writer gets further ahead and each read takes more.
  // Where the system refuses, the pipe stays as it was.
  if (S_ISFIFO(about.st_mode)) ::fcntl(descriptor, F_SETPIPE_SZ, 1 << 20);
#endif
  return 0;
}

}  // namespace

const int NAME_TOO_LONG_NUMBER = ENAMETOOLONG;
const int BAD_NAME_NUMBER = EINVAL;

FailureCause failureCause(int number, const std::string&) {
  switch (number) {
    case EACCES:
    case EPERM:
      return FailureCause::AccessDenied;
    case ENOSPC:
    case EDQUOT:
      return FailureCause::DiskFull;
    case EROFS:
      return FailureCause::ReadOnlyDisk;
    case EISDIR:
      return FailureCause::FolderInTheWay;
    case EBUSY:
    case ETXTBSY:
      return FailureCause::FileInUse;
    case ENOENT:
    case ENOTDIR:
      return FailureCause::NotFound;
    case ENAMETOOLONG:
      return FailureCause::NameTooLong;
    case EFBIG:
      return FailureCause::FileTooLarge;
    case ENXIO:
      return FailureCause::NotAFile;
    default:
      return FailureCause::Other;
  }
}

FileHandle standardInputHandle() { return STDIN_FILENO; }
FileHandle standardOutputHandle() { return STDOUT_FILENO; }
FileHandle standardErrorHandle() { return STDERR_FILENO; }

bool fileExists(const std::string& name) {
  struct stat about;
  return lstat(name.c_str(), &about) == 0;
}

bool namesFile(const std::string& name, const FileIdentity& identity) {
  struct stat about;
  return identity.known && stat(name.c_str(), &about) == 0 &&
         static_cast<std::uint64_t>(about.st_dev) == identity.volume &&
         static_cast<std::uint64_t>(about.st_ino) == identity.file;
}

std::size_t folderPartLength(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

int setFileLength(FileHandle handle, std::uint64_t length) {
  auto descriptor = static_cast<int>(handle);
  auto size = static_cast<off_t>(length);
  if (retried([&] { return static_cast<long>(ftruncate(descriptor, size)); }) != 0) return errno;
  return lseek(descriptor, size, SEEK_SET) < 0 ? errno : 0;
}

int removeFile(const std::string& name) { return unlink(name.c_str()) == 0 ? 0 : errno; }

int changeDirectory(const std::string& folder) { return chdir(folder.c_str()) == 0 ? 0 : errno; }

void startFileServices() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int identifyFile(FileHandle handle, FileIdentity& identity) {
  struct stat about;
  return describe(static_cast<int>(handle), about, identity);
}

int openExistingFile(const std::string& name, FileHandle& handle, FileIdentity& identity) {
  long opened = retried([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
  if (opened < 0) return errno;
  int number = identifyFile(opened, identity);
  if (number != 0) {
    ::close(static_cast<int>(opened));
    return number;
  }
  handle = opened;
  return 0;
}

int createOrEmptyFile(const std::string& name, const FileIdentity& fileBeingRead,
                      FileHandle& handle) {
  // A new file, the common case, costs one call.
  long opened =
      retried([&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  if (opened >= 0) {
    handle = opened;
    return 0;
  }
  if (errno != EEXIST) return errno;
  // Without O_EXCL again, so that a dangling link creates its target and a
  // file removed meanwhile is simply created; without waiting, so that a
  // FIFO nobody reads is refused (ENXIO) instead of waited on.
  opened = retried(
      [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (opened < 0) return errno;
  int descriptor = static_cast<int>(opened);
  struct stat about;
  int number = fstat(descriptor, &about) != 0 ? errno : 0;
  bool isTheInput = number == 0 && fileBeingRead.known &&
                    static_cast<std::uint64_t>(about.st_dev) == fileBeingRead.volume &&
                    static_cast<std::uint64_t>(about.st_ino) == fileBeingRead.file;
  if (isTheInput) number = EBUSY;
  // A FIFO with a reader, a device: the cut would wait on it or write
  // pieces where no file keeps them.
  if (number == 0 && !S_ISREG(about.st_mode)) number = ENXIO;
  if (number == 0 && about.st_size > 0 && ftruncate(descriptor, 0) != 0) number = errno;
  if (number != 0) {
    ::close(descriptor);
    return number;
  }
  handle = descriptor;
  return 0;
}

int readSome(FileHandle handle, char* to, std::size_t count, std::size_t& got) {
  got = 0;
  int descriptor = static_cast<int>(handle);
  long result = retried([&] { return ::read(descriptor, to, count); }, descriptor, POLLIN);
  if (result < 0) return errno;
  got = static_cast<std::size_t>(result);
  return 0;
}

int readAt(FileHandle handle, std::uint64_t offset, char* to, std::size_t count, std::size_t& got) {
  got = 0;
  long result = retried(
      [&] { return ::pread(static_cast<int>(handle), to, count, static_cast<off_t>(offset)); });
  if (result < 0) return errno;
  got = static_cast<std::size_t>(result);
  return 0;
}

// pread keeps to its offset and moves nothing that read uses.
bool readsAtOffsetAlongside() { return true; }

int writeAll(FileHandle handle, const char* first, std::size_t firstCount, const char* second,
             std::size_t secondCount, std::size_t& written) {
  iovec parts[2] = {{const_cast<char*>(first), firstCount},
                    {const_cast<char*>(second), secondCount}};
  iovec* next = parts;
  int left = 2;
  written = 0;
  for (;;) {
    while (left > 0 && next->iov_len == 0) {
      ++next;
      --left;
    }
    if (left == 0) return 0;
    int descriptor = static_cast<int>(handle);
    long result = retried([&] { return ::writev(descriptor, next, left); }, descriptor, POLLOUT);
    if (result < 0) return errno;
    if (result == 0) return 0;  // takes no more and says nothing
    written += static_cast<std::size_t>(result);
    // Step past what went; the rest is offered again.
    for (auto taken = static_cast<std::size_t>(result); taken > 0;) {
      std::size_t step = taken < next->iov_len ? taken : next->iov_len;
      next->iov_base = static_cast<char*>(next->iov_base) + step;
      next->iov_len -= step;
      taken -= step;
      if (next->iov_len == 0) {
        ++next;
        --left;
      }
    }
  }
}

int closeFile(FileHandle handle) {
  // The descriptor is released even when close reports EINTR.
  if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace fdfcut
