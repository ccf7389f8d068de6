// Text channels: the buffering and the end-of-text rules, over the host's
// file services.
#include "channels/text_channel.h"

#include <algorithm>
#include <cstring>

#include "channels/characters.h"
#include "channels/key_sequence.h"
#include "channels/pending_error.h"
#include "channels/system_console.h"
#include "channels/system_line_editor.h"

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

// Puts a typed byte in the line, up to TYPED_LINE_LIMIT characters; the
// rest of the line is dropped, never part of a character.
void keepTypedByte(TextChannel& channel, std::size_t& length, char byte) {
  std::size_t characters = characterCount(std::string_view(channel.buffer.get(), length));
  bool fits = beginsCharacter(byte) ? characters < TYPED_LINE_LIMIT
                                    : length > 0 && characters <= TYPED_LINE_LIMIT;
  if (fits && length < TYPED_LINE_BYTES - 2) channel.buffer[length++] = byte;
}

// Takes the typed bytes in `held` into the line, but for the escape
// sequences of keys, which a terminal's own line mode keeps as they came:
// none of them is part of a name. Leaves a sequence not yet whole in `held`.
void takeTypedBytes(TextChannel& channel, std::string& held, std::size_t& length) {
  while (!held.empty()) {
    if (held[0] == ESCAPE) {
      KeySequence key = readKeySequence(held);
      if (key.action == KeyAction::Incomplete) return;
      if (key.action != KeyAction::NotASequence) {
        held.erase(0, key.length);
        continue;
      }
    }
    // Nor are control keys (Ctrl-P, Ctrl-N), which the editor would take.
    auto byte = static_cast<unsigned char>(held[0]);
    bool control = byte < 0x20 || byte == 0x7F;
    if (!control) keepTypedByte(channel, length, held[0]);
    held.erase(0, 1);
  }
}

// A name line in UTF-16LE, as PowerShell 5 writes one, after its first two
// bytes: the units up to the line end, as UTF-8.
int readUtf16Line(TextChannel& channel, char first, char second, std::size_t& length) {
  char32_t pending = 0;  // a high surrogate waiting for its low half
  bool marked = first == '\xFF' && second == '\xFE';
  for (char unit[2] = {first, second};;) {
    char32_t code = static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8;
    if (marked) {
      marked = false;
    } else if (code == '\n') {
      break;
    } else if (code == '\r') {
      // PowerShell ends every line with CR LF: the LF is taken with it.
      std::size_t got;
      if (int number = readSome(channel.handle, unit, 2, got); number != 0) return number;
      break;
    } else if (code >= 0xD800 && code <= 0xDBFF) {
      pending = code;
    } else {
      if (code >= 0xDC00 && code <= 0xDFFF && pending != 0)
        code = 0x10000 + ((pending - 0xD800) << 10) + (code - 0xDC00);
      pending = 0;
      char bytes[4];
      for (std::size_t i = 0, n = encodeUtf8(code, bytes); i < n; ++i)
        keepTypedByte(channel, length, bytes[i]);
    }
    std::size_t got = 0;
    for (std::size_t have = 0; have < 2; have += got) {
      if (int number = readSome(channel.handle, unit + have, 2 - have, got); number != 0)
        return number;
      if (got == 0) return 0;
    }
  }
  return 0;
}

// The typed line from a terminal without the line editor, or from a pipe
// or a file, a byte at a time so that nothing past the line end leaves the
// standard input: with an empty name the input channel reads the very
// bytes that follow.
int readPlainLine(TextChannel& channel, std::size_t& length) {
  // Bytes from a pipe or a file are the name as they are, but for the
  // byte-order mark that editors put first.
  bool keys = standardInputIsTerminal();
  std::string held;
  for (std::size_t count = 0;; ++count) {
    char byte;
    std::size_t got;
    if (int number = readSome(channel.handle, &byte, 1, got); number != 0) return number;
    if (got == 0 || byte == '\n') break;
    // Not a byte more: a script that sends CR waits for the answer.
    if (byte == '\r') {
      channel.endedAtCr = true;
      break;
    }
    if (keys) {
      held += byte;
      takeTypedBytes(channel, held, length);
      continue;
    }
    if (count == 1 && namesMayComeInUtf16()) {
      bool marked = channel.buffer[0] == '\xFF' && byte == '\xFE';
      bool plain = byte == '\0' && static_cast<unsigned char>(channel.buffer[0]) < 0x80;
      if (marked || plain) {
        char first = channel.buffer[0];
        length = 0;
        return readUtf16Line(channel, first, byte, length);
      }
    }
    keepTypedByte(channel, length, byte);
    if (count == 2 && std::string_view(channel.buffer.get(), length) == UTF8_BYTE_ORDER_MARK)
      length = 0;
  }
  return 0;
}

// The console delivers one typed line per refill, ended by CR LF. At a
// terminal, the host's line editor may read it.
int readTypedLine(TextChannel& channel, std::size_t& length) {
  length = 0;
  channel.endedAtCr = false;
  std::string typed;
  int edited = lineEditorServes() ? editTypedLine(typed) : EDITOR_UNAVAILABLE;
  if (edited != 0 && edited != EDITOR_UNAVAILABLE) return edited;
  if (edited == 0) {
    length = std::min(bytesOfCharacters(typed, TYPED_LINE_LIMIT), TYPED_LINE_BYTES - 2);
    std::memcpy(channel.buffer.get(), typed.data(), length);
  } else if (int number = readPlainLine(channel, length); number != 0) {
    return number;
  }
  channel.buffer[length++] = '\r';
  channel.buffer[length++] = '\n';
  return 0;
}

// Tries to fill an empty buffer; false when nothing came, at the physical
// end or on a refused read (which leaves the host's number).
bool refill(TextChannel& channel) {
  channel.position = channel.end = 0;
  if (channel.physicalEnd) return false;
  std::size_t got = 0;
  int number = channel.console
                   ? readTypedLine(channel, got)
                   : readSome(channel.handle, channel.buffer.get(), channel.capacity, got);
  if (number != 0) {
    noteChannelFailure(channel, number, Operation::Read, true);
    return false;
  }
  if (got == 0) channel.physicalEnd = true;
  channel.end = got;
  if (channel.skipLineFeed && got > 0) {
    channel.skipLineFeed = false;
    if (channel.buffer[0] == '\n' && ++channel.position == got) return refill(channel);
  }
  return got > 0;
}

// Whether a byte stands at the read position, refilling if need be.
bool byteWaiting(TextChannel& channel) { return channel.position < channel.end || refill(channel); }

// Not while an error is pending, and on a channel in the wrong mode only
// after leaving the misuse number.
bool usable(TextChannel& channel, ChannelMode mode, int misuse) {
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
void handOver(TextChannel& channel, std::string_view extra = {}) {
  std::size_t count = channel.end + extra.size();
  std::size_t written = 0;
  int number = writeAll(channel.handle, channel.buffer.get(), channel.end, extra.data(),
                        extra.size(), written);
  channel.end = 0;
  // Once some bytes went, a file that takes no more is full.
  if (written < count && (written > 0 || number == 0)) number = SHORT_WRITE;
  if (number != 0) noteChannelFailure(channel, number, Operation::Write, false);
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

// What open and create share: the checks before, the state after. `other`
// is the input that a create must spare, or the console that an open of the
// standard input follows.
void openChannel(TextChannel& channel, ChannelMode mode, const TextChannel* other = nullptr) {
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
                        : createOrEmptyFile(channel.name,
                                            other != nullptr && other->mode == ChannelMode::Input
                                                ? other->identity
                                                : FileIdentity{},
                                            handle);
  else if (forReading && !channel.console)
    number = identifyFile(handle, identity);
  if (number != 0) {
    noteChannelFailure(channel, number, operation, forReading);
    return;
  }
  channel.handle = handle;
  channel.identity = identity;
  channel.physicalEnd = false;
  channel.endedAtCr = false;
  channel.skipLineFeed = forReading && channel.name.empty() && !channel.console &&
                         other != nullptr && other->endedAtCr;
  std::size_t size = channel.console ? TYPED_LINE_BYTES : CHANNEL_BUFFER_SIZE;
  if (channel.capacity != size) {
    channel.buffer.reset(new char[size]);
    channel.capacity = size;
  }
  channel.mode = mode;
}

void openConsole(TextChannel& channel, ChannelMode mode) {
  bind(channel, "");
  channel.console = true;
  openChannel(channel, mode);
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
  channel.console = false;
  channel.position = channel.end = 0;
}

void openForReading(TextChannel& channel) { openChannel(channel, ChannelMode::Input); }

void openForReading(TextChannel& channel, const TextChannel& console) {
  openChannel(channel, ChannelMode::Input, &console);
}

void createForWriting(TextChannel& channel) { openChannel(channel, ChannelMode::Output); }

void createForWriting(TextChannel& channel, const TextChannel& reading) {
  openChannel(channel, ChannelMode::Output, &reading);
}

void openConsoleInput(TextChannel& channel) { openConsole(channel, ChannelMode::Input); }

void openConsoleOutput(TextChannel& channel) { openConsole(channel, ChannelMode::Output); }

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
  std::size_t characters = 0;
  while (byteWaiting(channel)) {
    char next = channel.buffer[channel.position];
    if (next == '\r' || next == END_OF_TEXT) break;
    if (beginsCharacter(next) && characters++ == limit) break;
    text += next;
    ++channel.position;
  }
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

void copyThrough(TextChannel& input, TextChannel& output, char mark, std::size_t after,
                 CopyTap tap) {
  if (!readable(input) || !writable(output)) return;
  auto copyOne = [&](char character) {
    writeChar(output, character);
    if (tap.see != nullptr) tap.see(tap.context, std::string_view(&character, 1));
  };
  for (;;) {
    if (!byteWaiting(input)) {
      if (pendingError != 0) return;
      // What reads at the physical end yield, for the stop and what follows it.
      for (std::size_t i = 0; i <= after; ++i) copyOne(END_OF_TEXT);
      return;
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
    std::string_view moved(from, span + followers);
    appendSpan(output, moved);
    endWrite(output);
    if (pendingError != 0) return;
    if (tap.see != nullptr) tap.see(tap.context, moved);
    if (stop != nullptr) {
      for (std::size_t i = followers; i < after; ++i) copyOne(readChar(input));
      return;
    }
  }
}

void close(TextChannel& channel) {
  if (channel.mode != ChannelMode::Input && channel.mode != ChannelMode::Output) {
    noteError(NOT_OPEN);
    return;
  }
  if (channel.mode == ChannelMode::Output && channel.end > 0 && pendingError == 0)
    handOver(channel);
  if (!channel.name.empty()) {
    int number = closeFile(channel.handle);
    if (number != 0)
      noteChannelFailure(channel, number, Operation::Close, channel.mode == ChannelMode::Input);
  }
  channel.handle = NO_FILE;
  channel.mode = ChannelMode::Closed;
  channel.position = channel.end = 0;
}

}  // namespace fdfcut
