// The console channels over the standard handles, and the break key.
#include "channels/console.h"

#include <termios.h>
#include <unistd.h>

#include "channels/run_end.h"

TextChannel consoleInput;
TextChannel consoleOutput;
volatile std::sig_atomic_t breakPending = 0;

namespace {

void noteBreak(int) { breakPending = 1; }

// A terminal that echoes control characters has already shown ^C when the
// key was typed; showing it again would print it twice.
bool terminalShowedBreak() {
  termios settings;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return false;
  return (settings.c_lflag & ECHO) && (settings.c_lflag & ECHOCTL);
}

}  // namespace

void startConsole() {
  struct sigaction onBreak = {};
  onBreak.sa_handler = noteBreak;
  sigemptyset(&onBreak.sa_mask);
  onBreak.sa_flags = 0;  // no SA_RESTART: a read waiting for the typed line must return
  sigaction(SIGINT, &onBreak, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  consoleInput.console = true;
  bind(consoleInput, "");
  openForReading(consoleInput);
  consoleOutput.console = true;
  bind(consoleOutput, "");
  createForWriting(consoleOutput);
}

void clearScreen() {
  if (isatty(STDOUT_FILENO)) writeText(consoleOutput, "\x1B[H\x1B[2J");
}

void breakRun() {
  breakPending = 0;
  tcflush(STDIN_FILENO, TCIFLUSH);  // fails harmlessly when not a terminal
  consoleInput.position = consoleInput.end = 0;
  consoleOutput.end = 0;  // the text of the interrupted write is not shown
  // Nothing can be reported past the break; a console that fails now only
  // loses the ^C.
  takeError();
  if (!terminalShowedBreak()) writeText(consoleOutput, "^C");
  writeLine(consoleOutput);
  takeError();
  endRun(255);
}
