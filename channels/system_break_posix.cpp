// The break key and the terminal on POSIX hosts. SIGINT ends the run in
// its handler, with async-signal-safe calls only, as small Unix tools do;
// SIGTERM, SIGHUP and SIGQUIT put the terminal back and end the program as
// they would have; SIGTSTP gives the terminal back to the shell while the
// program is stopped.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "channels/system_break.h"

namespace fdfcut {

namespace {

// What the handlers must reach, and nothing else.
struct Terminal {
  int descriptor;
  bool found = false;  // settings saved: this descriptor is a terminal
  termios settings{};  // as found
};
Terminal terminals[] = {{STDIN_FILENO}, {STDOUT_FILENO}};
std::string_view breakEcho;
std::string_view breakLineEnd;
bool watching = false;  // the break key is the program's, not ignored

// The program shows ^C itself, so the terminal must not echo it as well:
// with standard input a pipe the terminal's echo cannot be asked for, and
// after kill -INT there is none. So while the program runs, a terminal
// that is its standard output does not echo control keys. (The line editor
// turns the echo on for a moment as it starts; the handler looks.)
void settle(const Terminal& terminal) {
  if (!watching || !terminal.found || terminal.descriptor != STDOUT_FILENO) return;
  termios running = terminal.settings;
  running.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  tcsetattr(terminal.descriptor, TCSANOW, &running);
}

void restoreAll() {
  for (const Terminal& terminal : terminals)
    if (terminal.found) tcsetattr(terminal.descriptor, TCSANOW, &terminal.settings);
}

// The output may not take the ^C (a full pipe nobody reads, a terminal
// stopped with Ctrl-S): the run ends a second after the key all the same.
void endAtOnce(int) { _exit(255); }

void writeWhole(std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t went = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (went <= 0 && errno != EINTR) return;
    if (went > 0) done += static_cast<std::size_t>(went);
  }
}

// Whether the terminal echoes control keys now. The handler runs before
// the program makes another call, so these are the settings the key met.
bool terminalShowsControlKeys() {
  termios now;
  return terminals[1].found && tcgetattr(STDOUT_FILENO, &now) == 0 && (now.c_lflag & ECHO) &&
         (now.c_lflag & ECHOCTL);
}

void onBreak(int) {
  struct sigaction bound = {};
  bound.sa_handler = endAtOnce;
  sigaction(SIGALRM, &bound, nullptr);
  alarm(1);
  bool shown = terminalShowsControlKeys();
  if (terminals[0].found) tcflush(STDIN_FILENO, TCIFLUSH);
  restoreAll();
  if (!shown) writeWhole(breakEcho);
  writeWhole(breakLineEnd);
  _exit(255);
}

// The signal's default action, from inside its handler, where it is
// blocked.
void raiseAsDefault(int number) {
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}

// SIGTERM, SIGHUP, SIGQUIT: the terminal as found, then the signal's own
// end, so the parent sees the status it would have seen.
void onEnd(int number) {
  restoreAll();
  raiseAsDefault(number);
  _exit(128 + number);  // not reached: the default action ends the process
}

// Yields false, and leaves the signal alone, where it was inherited ignored.
bool install(int number, void (*handler)(int), int flags) {
  struct sigaction inherited = {};
  sigaction(number, nullptr, &inherited);
  if (inherited.sa_handler == SIG_IGN) return false;  // as a background job or nohup asks
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A handler that sets the terminal must not be stopped for it when the
  // program runs in the background.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
  return true;
}

// Ctrl-Z: the shell gets the terminal as it was found; `fg` gives the
// program back the settings it had when it stopped (the line editor's).
void onStop(int) {
  int saved = errno;
  termios current[2];
  bool had[2];
  for (int i = 0; i < 2; ++i) {
    had[i] = terminals[i].found && tcgetattr(terminals[i].descriptor, &current[i]) == 0;
  }
  restoreAll();
  raiseAsDefault(SIGTSTP);  // stops here until SIGCONT
  // Blocked again until the handler is back, as on the way in.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  install(SIGTSTP, onStop, SA_RESTART);
  for (int i = 0; i < 2; ++i)
    if (had[i] && tcgetpgrp(terminals[i].descriptor) == getpgrp())
      tcsetattr(terminals[i].descriptor, TCSANOW, &current[i]);
  errno = saved;
}

}  // namespace

void startBreakWatch(std::string_view echo, std::string_view lineEnd) {
  breakEcho = echo;
  breakLineEnd = lineEnd;
  // Nothing may land between saving the settings and the handlers that put
  // them back.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (Terminal& terminal : terminals) {
    // A job in the background leaves the terminal alone.
    terminal.found = isatty(terminal.descriptor) != 0 &&
                     tcgetpgrp(terminal.descriptor) == getpgrp() &&
                     tcgetattr(terminal.descriptor, &terminal.settings) == 0;
  }
  // The handlers never return, so whether calls restart does not matter for
  // them; SA_RESTART keeps a signal that lands elsewhere from failing a call.
  watching = install(SIGINT, onBreak, SA_RESTART);
  bool atTerminal = terminals[0].found || terminals[1].found;
  if (atTerminal) {
    install(SIGTERM, onEnd, SA_RESTART);
    install(SIGHUP, onEnd, SA_RESTART);
    install(SIGQUIT, onEnd, SA_RESTART);
    install(SIGTSTP, onStop, SA_RESTART);
    for (const Terminal& terminal : terminals) settle(terminal);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void resumeTerminal() {
  for (const Terminal& terminal : terminals) settle(terminal);
}

void restoreTerminal() { restoreAll(); }

}  // namespace fdfcut
