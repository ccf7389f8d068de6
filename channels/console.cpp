// The console channels over the standard handles.
#include "channels/console.h"

#include "channels/pending_error.h"
#include "channels/system_console.h"

TextChannel consoleInput;
TextChannel consoleOutput;

void startConsole() {
  startFileServices();
  startBreakWatch();
  openConsoleInput(consoleInput);
  openConsoleOutput(consoleOutput);
}

void clearScreen() {
  if (pendingError != 0 || !standardOutputIsTerminal()) return;
  if (int number = clearTerminalScreen(); number != 0) noteError(number);
}
