// Ending the run: the failure report and the exit status.
#include "channels/run_end.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "channels/console.h"
#include "channels/failure_explanation.h"
#include "channels/system_file.h"

namespace fdfcut {

namespace {

// Only the last path component counts, so that a location does not change
// with the folder the program was built in, nor with the host's separator.
std::uint16_t fileCode(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a offset basis
  for (char byte : path) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;  // FNV prime
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

std::string afterFailure;

}  // namespace

void noteAfterFailure(std::string line) { afterFailure = std::move(line); }

std::string failureReport(int number, CallSite where) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                             fileCode(where.file), where.line & 0xFFFFu);
  return std::string(text, static_cast<std::size_t>(length));
}

void failRun(int number, CallSite where) {
  // The report is all that can still be said: a console that fails while it
  // is closed must not replace the number being reported.
  FailedOperation failed = pendingFailure;
  takeError();
  closeConsole();
  takeError();
  std::string report = failureReport(number, where);
  std::size_t written;
  writeAll(standardOutputHandle(), report.data(), report.size(), nullptr, 0, written);
  if (const ConsoleTexts* texts = consoleTexts())
    showOnStandardError(failureExplanation(number, failed, texts->failure) + afterFailure);
  holdConsoleWindow(number);
  std::exit(number);
}

void endRun(int status, bool answered) {
  closeConsole();
  if (!answered) holdConsoleWindow(status);
  std::exit(status);
}

}  // namespace fdfcut
