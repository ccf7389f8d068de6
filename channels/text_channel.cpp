// Text channels over POSIX file descriptors.
#include "channels/text_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "channels/console.h"
#include "channels/run_end.h"

namespace {

// The first failure is the one worth reporting; a later one is its echo.
void setError(int number) {
  if (pendingError == 0) pendingError = number;
}

// The break key interrupts only what waits on the console; any other signal
// just makes the call go again (writes do the same in handOver).
ssize_t systemRead(TextChannel& channel, char* to, std::size_t count) {
  for (;;) {
    if (channel.standard && breakPending) breakRun();
    ssize_t got = ::read(channel.handle, to, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The console delivers one typed line per refill, ended by CR LF. It reads a
// byte at a time so that nothing past the line feed leaves standard input:
// with an empty name the input channel reads the very bytes that follow.
ssize_t readTypedLine(TextChannel& channel) {
  std::size_t length = 0;
  bool keptCarriageReturn = false;
  for (;;) {
    char byte;
    ssize_t got = systemRead(channel, &byte, 1);
    if (got < 0) return -1;
    if (got == 0 || byte == '\n') break;
    bool kept = length < CONSOLE_LINE_LIMIT;  // the rest of a long line is dropped
    if (kept) channel.buffer[length++] = byte;
    keptCarriageReturn = kept && byte == '\r';
  }
  if (keptCarriageReturn) --length;  // the CR of a CR LF line end
  channel.buffer[length++] = '\r';
  channel.buffer[length++] = '\n';
  return static_cast<ssize_t>(length);
}

// Tries to fill an empty buffer; false when nothing came, at the physical
// end or on a refused read (which leaves the system's number).
bool refill(TextChannel& channel) {
  channel.position = channel.end = 0;
  if (channel.physicalEnd) return false;
  ssize_t got = channel.console ? readTypedLine(channel)
                                : systemRead(channel, channel.buffer.get(), channel.capacity);
  if (got < 0) {
    setError(errno);
    return false;
  }
  if (got == 0) channel.physicalEnd = true;
  channel.end = static_cast<std::size_t>(got);
  return got > 0;
}

// Whether a byte stands at the read position, refilling if need be.
bool byteWaiting(TextChannel& channel) { return channel.position < channel.end || refill(channel); }

// Whether an operation may go on: not while an error is pending, and on a
// channel in the wrong mode only after leaving the misuse number.
bool usable(TextChannel& channel, ChannelMode mode, int misuse) {
  if (pendingError != 0) return false;
  if (channel.mode != mode) {
    setError(misuse);
    return false;
  }
  return true;
}

bool readable(TextChannel& channel) {
  return usable(channel, ChannelMode::Input, NOT_OPEN_FOR_READING);
}

bool writable(TextChannel& channel) {
  return usable(channel, ChannelMode::Output, NOT_OPEN_FOR_WRITING);
}

// Writes the buffered bytes, then `extra` straight from where it lies, in
// one request, and empties the buffer.
void handOver(TextChannel& channel, std::string_view extra = {}) {
  iovec parts[2] = {{channel.buffer.get(), channel.end},
                    {const_cast<char*>(extra.data()), extra.size()}};
  std::size_t count = channel.end + extra.size();
  channel.end = 0;
  ssize_t written;
  for (;;) {
    if (channel.standard && breakPending) breakRun();
    written = ::writev(channel.handle, parts, 2);
    if (written >= 0 || errno != EINTR) break;
  }
  if (written < 0)
    setError(errno);
  else if (static_cast<std::size_t>(written) < count)
    setError(SHORT_WRITE);
}

void append(TextChannel& channel, std::string_view bytes) {
  while (!bytes.empty() && pendingError == 0) {
    std::size_t count = std::min(bytes.size(), channel.capacity - channel.end);
    std::memcpy(channel.buffer.get() + channel.end, bytes.data(), count);
    channel.end += count;
    bytes.remove_prefix(count);
    if (channel.end == channel.capacity) handOver(channel);
  }
}

// A span that is large or does not fit goes to the file from where it lies.
void appendSpan(TextChannel& channel, std::string_view bytes) {
  if (bytes.size() < DIRECT_SPAN && bytes.size() <= channel.capacity - channel.end)
    append(channel, bytes);
  else
    handOver(channel, bytes);
}

// The console shows each write at once, whatever standard output is, so the
// question is on screen before the program waits. Files are not asked
// whether they are devices: a system call per piece would show where file
// creation is already nearly all of the time.
void endWrite(TextChannel& channel) {
  if (channel.console && channel.end > 0 && pendingError == 0) handOver(channel);
}

// Creates the named file, or empties the one that exists unless it is the
// file `reading` reads. A new file, the common case, costs one call.
int createFile(const std::string& name, const TextChannel* reading) {
  int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle >= 0 || errno != EEXIST) return handle;
  handle = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat about;
  if (handle < 0 || fstat(handle, &about) != 0) return handle;
  bool isInput = reading != nullptr && reading->mode == ChannelMode::Input &&
                 about.st_dev == reading->device && about.st_ino == reading->inode;
  // Devices such as /dev/full are written to as they are, never truncated.
  if (isInput || (S_ISREG(about.st_mode) && about.st_size > 0 && ftruncate(handle, 0) != 0)) {
    int number = isInput ? EBUSY : errno;
    ::close(handle);
    errno = number;
    return -1;
  }
  return handle;
}

// What open and create share: the checks before, the state after.
void open(TextChannel& channel, ChannelMode mode, const TextChannel* reading = nullptr) {
  if (!channel.mode) {
    setError(NEVER_BOUND);
    return;
  }
  if (*channel.mode != ChannelMode::Closed) {
    close(channel);
    if (pendingError != 0) return;
  }
  if (channel.nameFault != 0) {
    setError(channel.nameFault);
    return;
  }
  bool forReading = mode == ChannelMode::Input;
  int handle = forReading ? STDIN_FILENO : STDOUT_FILENO;
  if (!channel.name.empty()) {
    handle = forReading ? ::open(channel.name.c_str(), O_RDONLY | O_CLOEXEC)
                        : createFile(channel.name, reading);
    if (handle < 0) {
      setError(errno);
      return;
    }
  }
  channel.device = 0;
  channel.inode = 0;
  struct stat about;
  if (forReading && fstat(handle, &about) == 0) {
    // A directory opens for reading here, but it is not a file to cut.
    if (S_ISDIR(about.st_mode)) {
      if (!channel.name.empty()) ::close(handle);
      setError(EISDIR);
      return;
    }
    channel.device = about.st_dev;
    channel.inode = about.st_ino;
  }
  channel.handle = handle;
  channel.standard = channel.name.empty();
  channel.physicalEnd = false;
  std::size_t size = channel.console ? CONSOLE_LINE_LIMIT + 2 : CHANNEL_BUFFER_SIZE;
  if (channel.capacity != size) {
    channel.buffer.reset(new char[size]);
    channel.capacity = size;
  }
  channel.position = channel.end = 0;
  channel.mode = mode;
}

}  // namespace

void BindOperation::operator()(TextChannel& channel, std::string_view name) const {
  std::string_view kept = name.substr(0, name.find('\0'));
  channel.nameFault = kept.size() < name.size() ? EINVAL : 0;
  if (kept.size() > NAME_LIMIT) {
    kept = kept.substr(0, NAME_LIMIT);
    channel.nameFault = ENAMETOOLONG;
  }
  channel.name.assign(kept);
  channel.mode = ChannelMode::Closed;
  channel.position = channel.end = 0;
}

void openForReading(TextChannel& channel) { open(channel, ChannelMode::Input); }

void createForWriting(TextChannel& channel) { open(channel, ChannelMode::Output); }

void createForWriting(TextChannel& channel, const TextChannel& reading) {
  open(channel, ChannelMode::Output, &reading);
}

char readChar(TextChannel& channel) {
  if (!readable(channel) || !byteWaiting(channel)) return END_OF_TEXT;
  return channel.buffer[channel.position++];
}

bool atEnd(TextChannel& channel) {
  if (!readable(channel) || !byteWaiting(channel)) return true;
  return channel.buffer[channel.position] == END_OF_TEXT;
}

std::string readLine(TextChannel& channel, std::size_t limit) {
  std::string text;
  if (!readable(channel)) return text;
  while (text.size() < limit && byteWaiting(channel)) {
    char next = channel.buffer[channel.position];
    if (next == '\r' || next == END_OF_TEXT) break;
    text += next;
    ++channel.position;
  }
  while (byteWaiting(channel)) {
    char next = channel.buffer[channel.position];
    if (next == END_OF_TEXT) return text;
    ++channel.position;
    if (next == '\r') {
      if (byteWaiting(channel) && channel.buffer[channel.position] == '\n') ++channel.position;
      break;
    }
  }
  return text;
}

void writeChar(TextChannel& channel, char character) {
  if (!writable(channel)) return;
  channel.buffer[channel.end++] = character;
  if (channel.end == channel.capacity || channel.console) handOver(channel);
}

void writeText(TextChannel& channel, std::string_view text) {
  if (!writable(channel)) return;
  append(channel, text);
  endWrite(channel);
}

void writeLine(TextChannel& channel, std::string_view text) {
  if (!writable(channel)) return;
  append(channel, text);
  append(channel, "\r\n");
  endWrite(channel);
}

char copyThrough(TextChannel& input, TextChannel& output, char mark, std::size_t after) {
  if (!readable(input) || !writable(output)) return END_OF_TEXT;
  for (;;) {
    if (!byteWaiting(input)) {
      if (pendingError != 0) return END_OF_TEXT;
      // What reads at the physical end yield, for the stop and what follows it.
      for (std::size_t i = 0; i <= after; ++i) writeChar(output, END_OF_TEXT);
      return END_OF_TEXT;
    }
    const char* from = input.buffer.get() + input.position;
    std::size_t count = input.end - input.position;
    auto* stop = static_cast<const char*>(std::memchr(from, mark, count));
    // Only the stretch before the mark can hold an earlier END_OF_TEXT.
    std::size_t before = stop != nullptr ? static_cast<std::size_t>(stop - from) : count;
    if (auto* eot = static_cast<const char*>(std::memchr(from, END_OF_TEXT, before))) stop = eot;
    std::size_t span = stop != nullptr ? static_cast<std::size_t>(stop - from) + 1 : count;
    // The bytes after the stop go in the same request when they are at hand,
    // so that a piece reaches its file in one write.
    std::size_t followers = stop != nullptr ? std::min(after, count - span) : 0;
    input.position += span + followers;
    appendSpan(output, std::string_view(from, span + followers));
    endWrite(output);
    if (pendingError != 0) return END_OF_TEXT;
    if (stop != nullptr) {
      char found = *stop;  // a refill below may overwrite it
      for (std::size_t i = followers; i < after; ++i) writeChar(output, readChar(input));
      return found;
    }
  }
}

void close(TextChannel& channel) {
  if (channel.mode != ChannelMode::Input && channel.mode != ChannelMode::Output) {
    setError(NOT_OPEN);
    return;
  }
  if (channel.mode == ChannelMode::Output && channel.end > 0) handOver(channel);
  // Linux releases the descriptor even when close reports EINTR.
  if (!channel.standard && ::close(channel.handle) != 0 && errno != EINTR) setError(errno);
  channel.handle = -1;
  channel.mode = ChannelMode::Closed;
  channel.position = channel.end = 0;
}
