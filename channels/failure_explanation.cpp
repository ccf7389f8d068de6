// Putting a failure into words.
#include "channels/failure_explanation.h"

#include <cstdio>

#include "channels/system_file.h"
#include "channels/text_channel.h"

namespace fdfcut {

namespace {

// The view returned points into the text that `words` refers to, so nothing is copied here.
// Unknown gives an empty view, though failureExplanation skips this call for it.
std::string_view operationWord(Operation operation, const FailureWords& words) {
  switch (operation) {
    case Operation::Open:
      return words.opened;
    case Operation::Create:
      return words.created;
    case Operation::Read:
      return words.read;
    case Operation::Write:
      return words.written;
    case Operation::Remove:
      return words.removed;
    case Operation::Close:
      return words.closed;
    case Operation::Unknown:
      break;
  }
  return {};
}

// Returns the last part of the sentence, without a line end, which failureExplanation adds.
std::string causeWords(int number, const FailedOperation& failed, const FailureWords& words) {
  // The channels' own number for a file that took only part of its bytes.
  if (number == INPUT_CHANGED) return std::string(words.changed);
  // SHORT_WRITE is turned into DiskFull here and never reaches failureCause; other numbers are
  // looked up there together with the file's name.
  FailureCause cause =
      number == SHORT_WRITE ? FailureCause::DiskFull : failureCause(number, failed.file);
  switch (cause) {
    case FailureCause::AccessDenied:
      return std::string(words.accessDenied);
    case FailureCause::DiskFull:
      return std::string(words.diskFull);
    case FailureCause::ReadOnlyDisk:
      return std::string(words.readOnlyDisk);
    case FailureCause::FolderInTheWay:
      return std::string(words.folderInTheWay);
    case FailureCause::FileInUse:
      return std::string(words.fileInUse);
    case FailureCause::NotFound:
      return std::string(words.notFound);
    case FailureCause::NameTooLong:
      return std::string(words.nameTooLong);
    case FailureCause::FileTooLarge:
      return std::string(words.fileTooLarge);
    case FailureCause::NotAFile:
      return std::string(words.notAFile);
    case FailureCause::Other:
      break;
  }
  // Room for any 32-bit int: at most 11 characters, as in -2147483648, and the NUL. Three is a
  // minimum width, so 5 gives 005 and 1234 stays 1234.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);  // as the report writes it
  return std::string(words.otherCause) + digits;
}

}  // namespace

// The parts are joined with no separator, so any blanks between them must come from `words`. With
// an Unknown operation the line is just the opening, the cause and CR LF.
std::string failureExplanation(int number, const FailedOperation& failed,
                               const FailureWords& words) {
  std::string line(words.opening);
  if (failed.operation != Operation::Unknown) {
    bool standard = failed.stream != Stream::NamedFile;
    if (failed.stream == Stream::StandardInput)
      line += words.standardInput;
    else if (failed.stream == Stream::StandardOutput)
      line += words.standardOutput;
    else
      line += failed.file;
    line += words.cannotBe;
    line += operationWord(failed.operation, words);
    // Goes directly onto the operation's word as its ending, so it must stay between that word and
    // `because`.
    if (standard) line += words.feminine;
    line += words.because;
  }
  return line + causeWords(number, failed, words) + "\r\n";
}

}  // namespace fdfcut
