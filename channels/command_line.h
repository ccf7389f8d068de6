// Splitting a Windows command line into its arguments, as the C runtime
// does, so that the program reads the very arguments a shell or Explorer
// meant to pass. Pure text work: the host file hands the line over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fdfcut {

// The arguments after the program's name. The name runs to its closing
// quote, or to the first blank, with no escapes. In the arguments, blanks
// (space, tab) part them outside quotes; backslashes are plain unless a
// quote follows them, and then each pair is one backslash and an odd one
// makes the quote plain; "" inside quotes is one quote.
std::vector<std::wstring> splitCommandLine(std::wstring_view line);

}  // namespace fdfcut
