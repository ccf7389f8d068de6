// Files as the host system offers them: the only calls through which the
// channels reach a disk, a pipe or a terminal. Each host has its own
// implementation beside this header, picked by the build.
//
// Every operation yields 0 or the host's own error number. A wait ends when
// the host ends it (a read of a pipe whose writer is silent, a write to a
// pipe that nobody reads, the open of a FIFO); the break key ends the whole
// run meanwhile, so nothing here needs to hear of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fdfcut {

// Wide enough for a POSIX descriptor and for a Windows handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NO_FILE = -1;

// Which file a handle reaches, whatever the name it was opened by.
struct FileIdentity {
  bool known = false;  // false where the host cannot tell (a pipe on some hosts)
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool regular = false;      // a file on a disk, which can be read again at any offset
  std::uint64_t origin = 0;  // of a regular file: the offset a channel opened on it starts at
};

// The host's numbers for a name that cannot be a file's: longer than a
// channel keeps, or holding a NUL.
extern const int NAME_TOO_LONG_NUMBER;
extern const int BAD_NAME_NUMBER;

// The causes that a user can act on, among the host's numbers.
enum class FailureCause {
  Other,
  AccessDenied,
  DiskFull,
  ReadOnlyDisk,
  FolderInTheWay,
  FileInUse,
  NotFound,
  NameTooLong,
  FileTooLarge,
  NotAFile,  // a FIFO, a socket or a device where a piece's file should be
};

// What the host's `number` means, for the operation that failed on the file
// `name` (empty for a standard handle), which may be looked at again.
FailureCause failureCause(int number, const std::string& name);

FileHandle standardInputHandle();
FileHandle standardOutputHandle();
FileHandle standardErrorHandle();

// Whether something of that name exists; nothing is opened.
bool fileExists(const std::string& name);

// Whether the name reaches the file `identity` tells of; nothing is opened.
bool namesFile(const std::string& name, const FileIdentity& identity);

// How many of the leading bytes of `path` name its folder, separator
// included: 0 for a bare name.
std::size_t folderPartLength(std::string_view path);

// Makes `folder` the current directory.
int changeDirectory(const std::string& folder);

// Makes refusals come back as numbers: a write to a closed pipe or past a
// file-size limit must not end the process by a signal.
void startFileServices();

// Opens an existing file for reading only and tells which file it is. A
// directory is refused: it is not a file to cut.
int openExistingFile(const std::string& name, FileHandle& handle, FileIdentity& identity);

// The identity of an open handle, such as standard input; refuses a
// directory as openExistingFile does.
int identifyFile(FileHandle handle, FileIdentity& identity);

// Creates the named file for writing, or opens the one that exists and
// empties it, unless it is the file `fileBeingRead` names: that file is
// left as it is and the host's number for a file in use is yielded. What
// is not a regular file (a FIFO, a socket, a device) is refused at once,
// never waited on nor written to, with the host's number for it
// (failureCause NotAFile), and left as it is.
int createOrEmptyFile(const std::string& name, const FileIdentity& fileBeingRead,
                      FileHandle& handle);

// Reads up to `count` bytes; `got` is 0 at the physical end. A handle that
// the parent left non-blocking is waited on, as any other.
int readSome(FileHandle handle, char* to, std::size_t count, std::size_t& got);

// Reads up to `count` bytes from `offset` of a regular file, leaving the
// position of the next readSome where it was; `got` is 0 past the end.
int readAt(FileHandle handle, std::uint64_t offset, char* to, std::size_t count, std::size_t& got);

// Whether readAt may run on one thread while another reads on with
// readSome from the same handle.
bool readsAtOffsetAlongside();

// Writes `first` then `second`, all of them, going on after a part was taken.
// When the host takes no more, `written` tells how many went; the number is
// the host's, or 0 if it gave none.
int writeAll(FileHandle handle, const char* first, std::size_t firstCount, const char* second,
             std::size_t secondCount, std::size_t& written);

// Makes the file `length` bytes long, dropping what lies past that, and
// puts the next write there.
int setFileLength(FileHandle handle, std::uint64_t length);

// Removes the named file.
int removeFile(const std::string& name);

// Releases a handle; a standard handle must not be given.
int closeFile(FileHandle handle);

}  // namespace fdfcut
