// The whole run of the program, from the welcome screen to the exit status.
#pragma once

#include <string>
#include <vector>

namespace fdfcut {

// Greets, asks for the file, cuts it into pdf1.fdf, pdf2.fdf, ... and ends:
// status 0 when all is cut, 1 when the file will not open, the error number
// after a failure report, 255 after the break key. One argument answers the
// question, and the pieces go beside the file it names; --help and
// --version tell and end; more arguments end with status 1.
[[noreturn]] void runConversion(const std::vector<std::string>& arguments);

}  // namespace fdfcut
