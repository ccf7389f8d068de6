// Ending the run: the failure report and the exit status.
#include "channels/run_end.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "channels/console.h"
#include "channels/text_channel.h"

int pendingError = 0;

int takeError() {
  int number = pendingError;
  pendingError = 0;
  return number;
}

namespace {

// Only the last path component counts, so that a location does not change
// with the folder the program was built in.
std::uint16_t fileCode(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;                                  // FNV-1a offset basis
  for (unsigned char byte : path) hash = (hash ^ byte) * 16777619u;  // FNV prime
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

void closeConsole() {
  if (consoleOutput.mode == ChannelMode::Output) close(consoleOutput);
  if (consoleInput.mode == ChannelMode::Input) close(consoleInput);
}

}  // namespace

std::string failureReport(int number, CallSite where) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                             fileCode(where.file), where.line & 0xFFFFu);
  return std::string(text, static_cast<std::size_t>(length));
}

void failRun(int number, CallSite where) {
  // The report is all that can still be said: a console that fails while it
  // is closed must not replace the number being reported.
  pendingError = 0;
  closeConsole();
  pendingError = 0;
  std::string report = failureReport(number, where);
  for (std::string_view rest = report; !rest.empty();) {
    ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  std::exit(number & 0xFF);
}

void endRun(int status) {
  closeConsole();
  std::exit(status);
}
