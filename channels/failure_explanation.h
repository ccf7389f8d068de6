// The line after a failure report that says, in the user's words, which
// file failed and why: the report's number alone tells an office user
// nothing.
#pragma once

#include <string>
#include <string_view>

#include "channels/pending_error.h"

namespace fdfcut {

// The words, given by the run, which holds every text the user sees.
struct FailureWords {
  std::string_view opening;         // before the file
  std::string_view standardInput;   // the file of an empty name, read
  std::string_view standardOutput;  // the file of an empty name, written
  std::string_view cannotBe;        // between the file and the operation
  std::string_view opened, created, read, written, closed, removed;
  std::string_view feminine;  // ends the operation's word after a standard stream
  std::string_view because;   // between the operation and the cause
  std::string_view accessDenied, diskFull, readOnlyDisk, folderInTheWay, fileInUse, notFound,
      nameTooLong, fileTooLarge, notAFile, changed;
  std::string_view otherCause;  // before the number, as three digits or more
};

// The explanation of `number` for what `failed` was doing, with its CR LF.
std::string failureExplanation(int number, const FailedOperation& failed,
                               const FailureWords& words);

}  // namespace fdfcut
