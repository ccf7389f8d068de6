// Text channels: the buffering and the end-of-text rules, over the host's
// file services.
#include "channels/text_channel.h"

#include <algorithm>
#include <cstring>

#include "channels/characters.h"
#include "channels/pending_error.h"

namespace fdfcut {

namespace {

// What a failure on the channel names: its file, or the standard handle
// that an empty name stands for.
void noteChannelFailure(const TextChannel& channel, int number, Operation operation, bool reading) {
  Stream stream = !channel.name.empty() ? Stream::NamedFile
                  : reading             ? Stream::StandardInput
                                        : Stream::StandardOutput;
  noteFailure(number, operation, stream, channel.name);
}

// Reads into the room after the buffered bytes; false when nothing came,
// at the physical end or on a refused read (which leaves the host's number).
bool readMore(TextChannel& channel) {
  char* room = channel.buffer.get() + channel.end;
  std::size_t size = channel.capacity - channel.end;
  std::size_t got = 0;
  int number = channel.source != nullptr ? channel.source(room, size, got)
                                         : readSome(channel.handle, room, size, got);
  if (number != 0) {
    noteChannelFailure(channel, number, Operation::Read, true);
    return false;
  }
  if (got == 0) channel.physicalEnd = true;
  channel.end += got;
  channel.received += got;
  return got > 0;
}

// Tries to fill an empty buffer, as readMore does.
bool refill(TextChannel& channel) {
  channel.position = channel.end = 0;
  if (channel.physicalEnd || !readMore(channel)) return false;
  if (channel.skipLineFeed) {
    channel.skipLineFeed = false;
    if (channel.buffer[0] == '\n') {
      ++channel.identity.origin;  // the channel's first byte comes after it
      --channel.received;
      if (++channel.position == channel.end) return refill(channel);
    }
  }
  return true;
}

// Whether a byte stands at the read position, refilling if need be.
bool byteWaiting(TextChannel& channel) { return channel.position < channel.end || refill(channel); }

// Not while an error is pending, and on a channel in the wrong mode only
// after leaving the misuse number.
bool usable(TextChannel& channel, ChannelMode mode, int misuse) {
  // The pending error is looked at first, so a misuse number cannot replace the failure that came
  // before it.
  if (pendingError != 0) return false;
  if (channel.mode != mode) {
    noteError(misuse);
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
void flushBuffer(TextChannel& channel, std::string_view extra = {}) {
  std::size_t count = channel.end + extra.size();
  std::size_t written = 0;
  int number = writeAll(channel.handle, channel.buffer.get(), channel.end, extra.data(),
                        extra.size(), written);
  // The buffer is emptied even when the write failed, so close does not hand the same bytes over
  // again. handedOver counts just what the file took, which cutBack relies on.
  channel.end = 0;
  channel.handedOver += written;
  // Once some bytes went, a file that takes no more is full.
  if (written < count && (written > 0 || number == 0)) number = SHORT_WRITE;
  if (number != 0) noteChannelFailure(channel, number, Operation::Write, false);
}

void append(TextChannel& channel, std::string_view bytes) {
  while (!bytes.empty() && pendingError == 0) {
    // There is room at the start of each round because a full buffer is flushed at once; writeChar
    // leans on the same rule when it stores without checking. With 5 of 8 bytes held, a span of 10
    // puts in 3, flushes, and leaves the other 7 buffered.
    std::size_t count = std::min(bytes.size(), channel.capacity - channel.end);
    std::memcpy(channel.buffer.get() + channel.end, bytes.data(), count);
    channel.end += count;
    bytes.remove_prefix(count);
    if (channel.end == channel.capacity) flushBuffer(channel);
  }
}

// A span that is large or does not fit goes to the file from where it lies.
void appendSpan(TextChannel& channel, std::string_view bytes) {
  if (bytes.size() < DIRECT_SPAN && bytes.size() <= channel.capacity - channel.end)
    append(channel, bytes);
  else
    flushBuffer(channel, bytes);
}

// Files are not asked whether they are devices: a system call per piece
// would show where file creation is already nearly all of the time.
void endWrite(TextChannel& channel) {
  if (channel.showsEachWrite && channel.end > 0 && pendingError == 0) flushBuffer(channel);
}

// What open and create share: the checks before, the state after.
void openChannel(TextChannel& channel, ChannelMode mode, const FileIdentity& fileBeingRead,
                 bool lineFeedOwed, std::size_t capacity) {
  if (pendingError != 0) return;
  if (!channel.mode) {
    noteError(NEVER_BOUND);
    return;
  }
  if (*channel.mode != ChannelMode::Closed) {
    close(channel);
    if (pendingError != 0) return;
  }
  bool forReading = mode == ChannelMode::Input;
  Operation operation = forReading ? Operation::Open : Operation::Create;
  if (channel.nameFault != 0) {
    noteChannelFailure(channel, channel.nameFault, operation, forReading);
    return;
  }
  FileHandle handle = forReading ? standardInputHandle() : standardOutputHandle();
  FileIdentity identity;
  int number = 0;
  if (!channel.name.empty())
    number = forReading ? openExistingFile(channel.name, handle, identity)
                        : createOrEmptyFile(channel.name, fileBeingRead, handle);
  else if (forReading && channel.source == nullptr)
    number = identifyFile(handle, identity);
  if (number != 0) {
    noteChannelFailure(channel, number, operation, forReading);
    return;
  }
  channel.handle = handle;
  channel.identity = identity;
  channel.physicalEnd = false;
  channel.handedOver = 0;
  channel.received = 0;
  channel.skipLineFeed = forReading && channel.name.empty() && lineFeedOwed;
  if (channel.capacity != capacity) {
    channel.buffer.reset(new char[capacity]);
    channel.capacity = capacity;
  }
  channel.mode = mode;
}

}  // namespace

void bindName(TextChannel& channel, std::string_view name, std::size_t limit) {
  std::string_view kept = name.substr(0, name.find('\0'));
  channel.nameFault = kept.size() < name.size() ? BAD_NAME_NUMBER : 0;
  if (std::size_t bytes = bytesOfCharacters(kept, limit); bytes < kept.size()) {
    kept = kept.substr(0, bytes);
    channel.nameFault = NAME_TOO_LONG_NUMBER;
  }
  channel.name.assign(kept);
  channel.mode = ChannelMode::Closed;
  // Cleared so that the next plain open uses the file or standard handle again.
  // openSourceForReading and createShowingEachWrite therefore set their field after binding, not
  // before.
  channel.source = nullptr;
  channel.showsEachWrite = false;
  channel.position = channel.end = 0;
}

void openForReading(TextChannel& channel) { openForReading(channel, false); }

void openForReading(TextChannel& channel, bool lineFeedOwed) {
  openChannel(channel, ChannelMode::Input, {}, lineFeedOwed, CHANNEL_BUFFER_SIZE);
}

void createForWriting(TextChannel& channel) { createForWriting(channel, {}); }

void createForWriting(TextChannel& channel, const FileIdentity& fileBeingRead) {
  openChannel(channel, ChannelMode::Output, fileBeingRead, false, CHANNEL_BUFFER_SIZE);
}

void openSourceForReading(TextChannel& channel, RefillSource source, std::size_t capacity) {
  bind(channel, "");
  channel.source = source;
  openChannel(channel, ChannelMode::Input, {}, false, capacity);
}

void createShowingEachWrite(TextChannel& channel) {
  bind(channel, "");
  channel.showsEachWrite = true;
  openChannel(channel, ChannelMode::Output, {}, false, CHANNEL_BUFFER_SIZE);
}

char readChar(TextChannel& channel) {
  // The mode check must come before byteWaiting, which on an Output channel would take bytes
  // waiting to be written for input.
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
  std::size_t characters = 0;
  while (byteWaiting(channel)) {
    char next = channel.buffer[channel.position];
    if (next == '\r' || next == END_OF_TEXT) break;
    // Just the first byte of a character counts, so the later bytes of the last one allowed still
    // get in. With limit 3 and "ABCDEF", the count is 3 when 'D' is reached, and 'D' is left for
    // the loop below to skip.
    if (beginsCharacter(next) && characters++ == limit) break;
    text += next;
    ++channel.position;
  }
  // Without the pendingError test, a read that failed in the loop above would be tried again at
  // once.
  while (pendingError == 0 && byteWaiting(channel)) {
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
  if (channel.end == channel.capacity || channel.showsEachWrite) flushBuffer(channel);
}

void writeLine(TextChannel& channel, std::string_view text) {
  if (!writable(channel)) return;
  append(channel, text);
  // endWrite waits for both appends, so a console gets the text and its line end in one request
  // unless the buffer fills in between.
  append(channel, "\r\n");
  endWrite(channel);
}

std::string_view peekBytes(TextChannel& input, std::size_t least) {
  if (!readable(input) || !byteWaiting(input)) return {};
  if (input.end - input.position < least && !input.physicalEnd) {
    std::size_t left = input.end - input.position;
    // The two ranges may overlap, hence memmove. A view from an earlier peekBytes may show other
    // bytes after this.
    std::memmove(input.buffer.get(), input.buffer.get() + input.position, left);
    input.position = 0;
    input.end = left;
    while (input.end < least && readMore(input)) continue;
    if (pendingError != 0) return {};
  }
  return {input.buffer.get() + input.position, input.end - input.position};
}

void skipBytes(TextChannel& input, std::size_t count) {
  // Stepping past end would make end - position wrap round to a huge unsigned count.
  input.position += std::min(count, input.end - input.position);
}

void writeBytes(TextChannel& output, std::string_view bytes) {
  if (!writable(output)) return;
  appendSpan(output, bytes);
  endWrite(output);
}

void cutBack(TextChannel& output, std::uint64_t length) {
  if (!writable(output)) return;
  // With 10 bytes handed over and 7 buffered, length 12 sets end to 2 and leaves the file alone;
  // length 6 drops the buffer and shortens the file.
  if (length >= output.handedOver) {
    output.end = static_cast<std::size_t>(length - output.handedOver);
    return;
  }
  output.end = 0;
  if (int number = setFileLength(output.handle, length); number != 0)
    noteChannelFailure(output, number, Operation::Write, false);
  else
    output.handedOver = length;
}

void writeFromInput(TextChannel& output, const TextChannel& input, std::uint64_t from,
                    std::uint64_t count) {
  if (!writable(output)) return;
  if (input.mode != ChannelMode::Input) {
    noteError(NOT_OPEN_FOR_READING);
    return;
  }
  if (output.end > 0) flushBuffer(output);
  while (count > 0 && pendingError == 0) {
    std::size_t got = 0;
    // A quarter of the buffer at a time: the rest of it stays untouched,
    // and so never resident, at the cost of a few more requests.
    auto asked = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, std::max<std::size_t>(output.capacity / 4, 1)));
    if (int number =
            readAt(input.handle, input.identity.origin + from, output.buffer.get(), asked, got);
        number != 0) {
      noteChannelFailure(input, number, Operation::Read, true);
      return;
    }
    // The file was made shorter meanwhile: its bytes are gone.
    if (got == 0) return noteChannelFailure(input, INPUT_CHANGED, Operation::Read, true);
    output.end = got;
    flushBuffer(output);
    from += got;
    count -= got;
  }
}

void close(TextChannel& channel) {
  if (channel.mode != ChannelMode::Input && channel.mode != ChannelMode::Output) {
    noteError(NOT_OPEN);
    return;
  }
  // After an error the buffered bytes are dropped, yet a named file's handle is still released
  // below.
  if (channel.mode == ChannelMode::Output && channel.end > 0 && pendingError == 0)
    flushBuffer(channel);
  if (!channel.name.empty()) {
    int number = closeFile(channel.handle);
    if (number != 0)
      noteChannelFailure(channel, number, Operation::Close, channel.mode == ChannelMode::Input);
  }
  // Reset even when closeFile failed, so the handle is not released twice. The name, its fault and
  // the source stay, so the channel can be opened again without a new bind.
  channel.handle = NO_FILE;
  channel.identity = {};
  channel.mode = ChannelMode::Closed;
  channel.position = channel.end = 0;
}

}  // namespace fdfcut
