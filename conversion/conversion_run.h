// The whole run of the program, from the welcome screen to the exit status.
#pragma once

namespace fdfcut {

// Greets, asks for the file, cuts it into pdf1.fdf, pdf2.fdf, ... and ends:
// status 0 when all is cut, 1 when the file will not open, the error number
// after a failure report, 255 after the break key.
[[noreturn]] void runConversion();

}  // namespace fdfcut
