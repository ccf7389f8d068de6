// The console channels over the standard handles.
#include "channels/console.h"

#include "channels/pending_error.h"
#include "channels/system_break.h"
#include "channels/system_console.h"

namespace fdfcut {

TextChannel consoleInput;
TextChannel consoleOutput;

void startConsole() {
  startFileServices();
  startBreakWatch(BREAK_ECHO, LINE_END);
  openConsoleInput(consoleInput);
  openConsoleOutput(consoleOutput);
}

void clearScreen() {
  if (pendingError != 0 || !standardOutputIsTerminal()) return;
  if (int number = clearTerminalScreen(); number != 0) noteError(number);
}

void showOnStandardError(std::string_view lines) {
  if (lines.empty()) return;
  std::size_t written;
  writeAll(standardErrorHandle(), lines.data(), lines.size(), nullptr, 0, written);
}

void holdConsoleWindow() { holdOwnWindow(CLOSE_WINDOW_PROMPT); }

void closeConsole() {
  if (consoleOutput.mode == ChannelMode::Output) close(consoleOutput);
  if (consoleInput.mode == ChannelMode::Input) close(consoleInput);
  restoreTerminal();
}

}  // namespace fdfcut
