// The console channels over the standard handles.
#include "channels/console.h"

#include "channels/pending_error.h"
#include "channels/system_break.h"
#include "channels/system_console.h"

namespace fdfcut {

TextChannel consoleInput;
TextChannel consoleOutput;

namespace {

const ConsoleTexts* texts = nullptr;

}  // namespace

void startConsole(const ConsoleTexts& given) {
  texts = &given;
  startFileServices();
  startBreakWatch(given.breakEcho, given.lineEnd);
  openConsoleInput(consoleInput);
  openConsoleOutput(consoleOutput);
}

void clearScreen() {
  if (pendingError != 0 || !standardOutputIsTerminal()) return;
  if (int number = clearTerminalScreen(); number != 0)
    noteFailure(number, Operation::Write, Stream::StandardOutput);
}

void showOnStandardError(std::string_view lines) {
  if (lines.empty()) return;
  std::size_t written;
  writeAll(standardErrorHandle(), lines.data(), lines.size(), nullptr, 0, written);
}

const ConsoleTexts* consoleTexts() { return texts; }

void holdConsoleWindow(int status) {
  keepStatusOnBreak(status);
  if (texts != nullptr) holdOwnWindow(texts->closeWindowPrompt);
}

void closeConsole() {
  if (consoleOutput.mode == ChannelMode::Output) close(consoleOutput);
  if (consoleInput.mode == ChannelMode::Input) close(consoleInput);
  restoreTerminalAsFound();
}

}  // namespace fdfcut
