// Buffered byte streams over files and the console, with the end-of-text
// rules that the cut relies on. Failures never stop anything here: they leave
// a number in pendingError for the caller to check at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "channels/system_file.h"

namespace fdfcut {

inline constexpr char END_OF_TEXT = '\x1A';    // what a read past the last byte yields
inline constexpr std::size_t NAME_LIMIT = 79;  // longest name a channel is bound to, in characters
inline constexpr std::size_t NO_NAME_LIMIT = std::size_t(-1);  // for a name the system gave
// File channels: reads of 1 MiB keep the system calls of a large cut rare
// (measured against 64 and 256 KiB), and only what a run uses of it becomes
// resident.
#ifdef FDFCUT_CHANNEL_BUFFER_SIZE
inline constexpr std::size_t CHANNEL_BUFFER_SIZE = FDFCUT_CHANNEL_BUFFER_SIZE;  // the fuzz build's
#else
inline constexpr std::size_t CHANNEL_BUFFER_SIZE = 1024 * 1024;
#endif
// A span of at least this many bytes goes to the file from where it lies:
// copying it into the output buffer first cost more than the extra request
// (measured: 16 KiB forms took 1.25x the minimal time with 16 KiB, 1.08x
// with 4 KiB).
inline constexpr std::size_t DIRECT_SPAN = 4 * 1024;

// Error numbers of the channels' own; every other number is the host's own.
inline constexpr int SHORT_WRITE = 101;           // the file took fewer bytes than handed to it
inline constexpr int NEVER_BOUND = 102;           // open or create on a channel never bound
inline constexpr int NOT_OPEN = 103;              // close on a channel that is not open
inline constexpr int NOT_OPEN_FOR_READING = 104;  // read on a channel that is not Input
inline constexpr int NOT_OPEN_FOR_WRITING = 105;  // write on a channel that is not Output
inline constexpr int INPUT_CHANGED = 106;         // a file read again gave fewer bytes than it had

enum class ChannelMode { Closed, Input, Output };

// Where an Input channel's refills come from instead of a file: puts up to
// `capacity` bytes in `buffer`, `got` of them, none at the end; yields 0 or
// the host's number. The console gives one typed line per refill this way.
using RefillSource = int (*)(char* buffer, std::size_t capacity, std::size_t& got);

struct TextChannel {
  std::string name;                 // empty: the standard input or output
  std::optional<ChannelMode> mode;  // none until the first bind
  int nameFault = 0;              // set when binding had to shorten the name: opening it then fails
  FileHandle handle = NO_FILE;    // a standard handle when the name is empty, never released
  RefillSource source = nullptr;  // none: the bytes of the file or standard handle
  bool showsEachWrite = false;    // hands over every write at once, as a console must
  bool physicalEnd = false;       // a read found no more bytes; none will be asked for again
  bool skipLineFeed = false;      // an LF that comes first ends a line read before the open
  FileIdentity identity;          // the file an open Input channel reads, so that no create
                                  // empties it under another name
  std::uint64_t handedOver = 0;   // bytes an Output channel gave its file since it opened
  std::uint64_t received = 0;     // bytes an Input channel took in since it opened
  std::unique_ptr<char[]> buffer;  // left uninitialised: only what is used becomes resident
  std::size_t capacity = 0;
  std::size_t position = 0;  // next byte to read
  std::size_t end = 0;       // bytes held
};

// Sets the name (its first `limit` characters, stopping at a NUL, never
// cut inside a character) and the mode Closed, and empties the buffer.
// REQUIRES: the channel is not open.
void bindName(TextChannel& channel, std::string_view name, std::size_t limit = NAME_LIMIT);

// bindName under its short name. A template, because with a std::string
// argument, lookup by argument also finds std::bind, which takes anything
// and would win over a conversion to string_view.
template <typename Name>
void bind(TextChannel& channel, Name&& name, std::size_t limit = NAME_LIMIT) {
  bindName(channel, std::string_view(name), limit);
}

// Opens the named file for reading only; an empty name takes the standard
// input. A channel that is open is closed first. Sets 102 if never bound,
// the host's number if the file cannot be opened or is a directory, and
// the host's number for a bad name if binding shortened it; the mode is then
// Closed.
void openForReading(TextChannel& channel);

// As openForReading; with `lineFeedOwed` (a line read from the same
// standard input just before ended at a lone CR), an LF that comes first is
// the rest of that line end and is skipped.
void openForReading(TextChannel& channel, bool lineFeedOwed);

// As openForReading, but creates the named file for writing, emptying one that
// exists; an empty name takes the standard output.
void createForWriting(TextChannel& channel);

// As createForWriting, but never empties the file `fileBeingRead` (an open
// input's identity) under whatever name: a piece named like the input would
// destroy what is left to cut. That file gives the host's number for a file
// in use and stays as it is.
void createForWriting(TextChannel& channel, const FileIdentity& fileBeingRead);

// Binds the channel to the empty name and opens it for reading with its
// refills, of up to `capacity` bytes each, taken from `source`.
void openSourceForReading(TextChannel& channel, RefillSource source, std::size_t capacity);

// Binds the channel to the empty name and opens the standard output, which
// is handed every write at once, so that text shows before the program
// waits.
void createShowingEachWrite(TextChannel& channel);

// Yields the next byte and steps past it, whatever its value. At the physical
// end yields END_OF_TEXT and consumes nothing, so a further call yields it
// again. A channel that is not Input gets 104 and yields END_OF_TEXT; while
// pendingError is set, only yields END_OF_TEXT.
char readChar(TextChannel& channel);

// Whether no byte is left or the next one is END_OF_TEXT; consumes nothing.
// True while pendingError is set; 104 if the channel is not Input.
bool atEnd(TextChannel& channel);

// Takes up to `limit` characters (never part of one) before the first CR or
// END_OF_TEXT, then
// skips the rest of the line through the next CR and an LF right after it.
// END_OF_TEXT and the physical end stop both without being consumed.
// 104 if the channel is not Input.
std::string readLine(TextChannel& channel, std::size_t limit);

// Append bytes unchanged; writeLine adds CR LF. Dropped while pendingError is
// set; 105 if the channel is not Output; a failed hand-over to the file leaves
// the system's number, or 101 when the file took only part of the bytes.
void writeChar(TextChannel& channel, char character);
void writeLine(TextChannel& channel, std::string_view text = {});

// The bytes from the read position on, consuming none: at least `least`
// of them, unless the input ends first (then all that is left, empty at
// the physical end, and physicalEnd is set). The bytes not yet consumed
// move to the buffer's start before more are read. END_OF_TEXT is a byte
// like any other here. Empty while pendingError is set; 104 if the
// channel is not Input.
// REQUIRES: least is at most the channel's capacity (CHANNEL_BUFFER_SIZE
// for a file's; a console's is smaller).
std::string_view peekBytes(TextChannel& input, std::size_t least);

// Steps past `count` of the bytes that peekBytes showed.
void skipBytes(TextChannel& input, std::size_t count);

// Appends bytes unchanged, as writeChar would one by one, but a large span
// goes to the file from where it lies.
void writeBytes(TextChannel& output, std::string_view bytes);

// Makes what the Output channel wrote since it opened, handed to its file
// or not, `length` bytes long: the end of a piece that turned out not to
// be the piece's. Costs nothing while the bytes dropped are still
// buffered; else the host's number if the file cannot be shortened.
// REQUIRES: length is at most what the channel was given.
void cutBack(TextChannel& output, std::uint64_t length);

// Writes `count` bytes of the file that `input` reads, from its offset
// `from` on (counted from the channel's first byte, wherever that stands
// in the file), leaving the input's read position as it is: bytes that
// left the input's buffer before it was known that they belong to the
// piece. The host's number for a read or a write that fails; INPUT_CHANGED,
// as a failed read of the input, where the file no longer holds them.
// REQUIRES: input reads a regular file (its identity says so); output is
// Output.
void writeFromInput(TextChannel& output, const TextChannel& input, std::uint64_t from,
                    std::uint64_t count);

// Hands the buffered bytes of an Output channel to its file, releases the
// handle (standard handles excepted) and sets the mode Closed. 103 if the
// channel is not open.
void close(TextChannel& channel);

}  // namespace fdfcut
