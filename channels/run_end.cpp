// Ending the run: the failure report, the break key's end and the exit
// status.
#include "channels/run_end.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "channels/console.h"
#include "channels/system_console.h"
#include "channels/system_file.h"
#include "channels/text_channel.h"

namespace {

// Only the last path component counts, so that a location does not change
// with the folder the program was built in, nor with the host's separator.
std::uint16_t fileCode(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
  std::uint32_t hash = 2166136261u;                                  // FNV-1a offset basis
  for (unsigned char byte : path) hash = (hash ^ byte) * 16777619u;  // FNV prime
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

[[noreturn]] void endBrokenRun() {
  dropConsoleText();
  // Nothing can be reported past the break: a console that fails now only
  // loses the ^C.
  takeError();
  if (!terminalShowedBreak()) writeText(consoleOutput, BREAK_ECHO);
  writeLine(consoleOutput);
  takeError();
  endRun(255);
}

}  // namespace

std::string failureReport(int number, CallSite where) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                             fileCode(where.file), where.line & 0xFFFFu);
  return std::string(text, static_cast<std::size_t>(length));
}

void failRun(int number, CallSite where) {
  if (number == BREAK_KEY_PRESSED) endBrokenRun();
  // The report is all that can still be said: a console that fails while it
  // is closed must not replace the number being reported.
  pendingError = 0;
  closeConsole();
  pendingError = 0;
  std::string report = failureReport(number, where);
  std::size_t written;
  writeAll(standardOutputHandle(), report.data(), report.size(), nullptr, 0, written);
  // POSIX keeps the low 8 bits of the status; Windows keeps the whole number.
  std::exit(number);
}

void endRun(int status) {
  closeConsole();
  std::exit(status);
}
