// The break key and the terminal on POSIX hosts. SIGINT ends the run in
// its handler, as small Unix tools do, with the calls that POSIX lists as
// async-signal-safe and isatty (see onBreak); SIGTERM, SIGHUP and SIGQUIT remove
// the piece being written, put the terminal back and end the program as
// they would have; SIGTSTP gives the terminal back to the shell while the
// program is stopped.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "channels/break_report.h"
#include "channels/system_break.h"

namespace fdfcut {

namespace {

// A terminal at a standard handle, and its settings as the program found
// them. Saved before the program first changes it, and only then: a job
// started in the background saves them once it is in the foreground, where
// the shell has given it the settings that it must get back.
struct Terminal {
  int descriptor;
  bool saved = false;
  termios found{};
};
// What the handlers must reach, and nothing else.
Terminal inputTerminal{STDIN_FILENO};
Terminal outputTerminal{STDOUT_FILENO};
bool oneTerminal = false;  // both handles reach the same one, saved as outputTerminal
std::string_view breakEcho;
std::string_view breakLineEnd;
bool watching = false;         // the break key is the program's, not ignored
bool terminalSignals = false;  // the handler of Ctrl-Z is installed
const int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT};

// The signals that end the run, the break key's among them.
void addInterruptions(sigset_t& set) {
  sigaddset(&set, SIGINT);
  for (int number : ENDING_SIGNALS) sigaddset(&set, number);
}
volatile sig_atomic_t held = 0;  // the key waits: whether the terminal showed it is unknown
// Between holdInterruptions and releaseInterruptions, a handler that ends
// the run only notes its signal, the first one, and the release hands it
// on: masking the signals took two system calls a piece.
volatile sig_atomic_t interruptionsHeld = 0;
volatile sig_atomic_t waitingSignal = 0;
siginfo_t waitingInfo{};  // the break key's, for where its echo goes

// Whether a handler is to let its signal wait; then it is noted.
bool waitsForRelease(int number, const siginfo_t* info) {
  if (interruptionsHeld == 0) return false;
  if (waitingSignal == 0) {
    if (info != nullptr) waitingInfo = *info;
    waitingSignal = number;
  }
  return true;
}

// Whether the program may take the terminal's settings as its own now: it
// is the foreground job there, or the terminal is not its controlling one
// (setsid, another pseudo-terminal), where no job control applies.
bool ownedNow(int descriptor) {
  pid_t foreground = tcgetpgrp(descriptor);
  return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// ECHOCTL, which shows control keys as ^C, is not POSIX: Linux and the
// BSDs have it; elsewhere the terminal has no such echo to hide.
#ifdef ECHOCTL
constexpr tcflag_t CONTROL_KEY_ECHO = ECHOCTL;
#else
constexpr tcflag_t CONTROL_KEY_ECHO = 0;
#endif

// The program shows ^C itself, so the terminal must not echo it as well:
// with standard input a pipe the terminal's echo cannot be asked for, and
// after kill -INT there is none. So while the program runs, a terminal
// that is its standard output does not echo control keys. (The line editor
// turns the echo on for a moment as it starts; the handler looks.)
void hideControlKeyEcho(const Terminal& terminal) {
  if (!watching || !terminal.saved || terminal.descriptor != STDOUT_FILENO) return;
  termios running = terminal.found;
  running.c_lflag &= ~CONTROL_KEY_ECHO;
  tcsetattr(terminal.descriptor, TCSANOW, &running);
}

void restoreAll() {
  for (const Terminal* terminal : {&inputTerminal, &outputTerminal})
    if (terminal->saved) tcsetattr(terminal->descriptor, TCSANOW, &terminal->found);
}

void writeWhole(int descriptor, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t went = write(descriptor, text.data() + done, text.size() - done);
    if (went <= 0 && errno != EINTR) return;
    if (went > 0) done += static_cast<std::size_t>(went);
  }
}

// What the removal of the piece under way has to say, once the echo is out
// (or a second after the key, if the echo cannot go).
const char* volatile pieceLine = nullptr;
volatile std::size_t pieceLineLength = 0;
volatile sig_atomic_t pieceLineSaid = 0;

void sayPieceLine() {
  if (pieceLine == nullptr || pieceLineSaid != 0) return;
  pieceLineSaid = 1;
  writeWhole(STDERR_FILENO, std::string_view(pieceLine, pieceLineLength));
}

// The piece being written goes at once, before anything that can block is
// written: its bytes are all still in the input. What to say of it waits
// for sayPieceLine. Only unlink, from inside a handler.
void removeUnfinishedPiece() {
  if (!pieceOnDisk.load() || pieceLine != nullptr) return;
  int saved = errno;
  if (unlink(unfinishedName) == 0) {
    pieceLineLength = removedLength;
    pieceLine = removedLine;
  } else if (errno != ENOENT) {
    pieceLineLength = unfinishedLength;
    pieceLine = unfinishedLine;
  }
  errno = saved;
}

// The output may not take the ^C (a full pipe nobody reads, a terminal
// stopped with Ctrl-S): the run ends a second after the key all the same,
// and says what became of the piece first.
void endAtOnce(int) {
  sayPieceLine();
  _exit(breakStatus.load());
}

// Whether the terminal echoes control keys now. The handler runs before
// the program makes another call, so these are the settings the key met.
bool showsControlKeys(int descriptor) {
  termios now;
  return CONTROL_KEY_ECHO != 0 && tcgetattr(descriptor, &now) == 0 && (now.c_lflag & ECHO) &&
         (now.c_lflag & CONTROL_KEY_ECHO);
}

// The echo goes where the key was typed: a key from the terminal to the
// terminal, even when the standard output is a file; a signal sent by a
// program (kill -INT) to the standard output, as the program's own text.
// isatty is not on POSIX's list of async-signal-safe calls, but glibc and
// musl make it one tcgetattr, an ioctl, which is safe here: the hosts this
// is built for. SI_KERNEL, the code of a signal that the kernel sent (the
// terminal's key), is Linux's; elsewhere any signal that no process sent
// with kill counts as typed.
void onBreak(int, siginfo_t* info, void*) {
  if (waitsForRelease(SIGINT, info)) return;
  struct sigaction bound = {};
  bound.sa_handler = endAtOnce;
  sigaction(SIGALRM, &bound, nullptr);
  alarm(1);
#ifdef SI_KERNEL
  bool typed = info != nullptr && info->si_code == SI_KERNEL;
#else
  bool typed = info != nullptr && info->si_code != SI_USER && info->si_code != SI_QUEUE;
#endif
  int shown = STDOUT_FILENO;
  int opened = -1;
  if (typed && isatty(STDOUT_FILENO) == 0) {
    opened = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (opened >= 0) shown = opened;
  }
  bool echoed = !held && typed && isatty(shown) != 0 && showsControlKeys(shown);
  removeUnfinishedPiece();
  if (isatty(STDIN_FILENO) != 0) tcflush(STDIN_FILENO, TCIFLUSH);
  restoreAll();
  // The terminal's own echo, if any, stands at the line's start, where the
  // prompt leaves the cursor: the echo goes over it.
  if (held) writeWhole(shown, "\r");
  if (!echoed) writeWhole(shown, breakEcho);
  writeWhole(shown, breakLineEnd);
  sayPieceLine();
  _exit(breakStatus);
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

// SIGTERM, SIGHUP, SIGQUIT: no piece left short, the terminal as found,
// then the signal's own end, so the parent sees the status it would have
// seen.
void onEnd(int number) {
  if (waitsForRelease(number, nullptr)) return;
  removeUnfinishedPiece();
  sayPieceLine();
  restoreAll();
  raiseAsDefault(number);
  _exit(128 + number);  // not reached: the default action ends the process
}

// Yields false, and leaves the signal alone, where it was inherited ignored.
bool install(int number, void (*handler)(int), void (*informed)(int, siginfo_t*, void*)) {
  struct sigaction inherited = {};
  sigaction(number, nullptr, &inherited);
  if (inherited.sa_handler == SIG_IGN) return false;  // as a background job or nohup asks
  struct sigaction action = {};
  // The handlers never return but for SIGTSTP's, so whether calls restart
  // matters only there; SA_RESTART keeps it from failing a call.
  action.sa_flags = SA_RESTART;
  if (informed != nullptr) {
    action.sa_sigaction = informed;
    action.sa_flags |= SA_SIGINFO;
  } else {
    action.sa_handler = handler;
  }
  sigemptyset(&action.sa_mask);
  // A handler that sets the terminal must not be stopped for it when the
  // program runs in the background; and the handlers that end the run do
  // not cut each other short: a second signal waits for the first one's
  // report, which ends the run before it lands.
  sigaddset(&action.sa_mask, SIGTTOU);
  if (number != SIGTSTP) {
    addInterruptions(action.sa_mask);
  }
  sigaction(number, &action, nullptr);
  return true;
}

// Ctrl-Z: the shell gets the terminal as it was found; `fg` gives the
// program back the settings it had when it stopped (the line editor's).
void onStop(int) {
  int saved = errno;
  Terminal* terminals[] = {&inputTerminal, &outputTerminal};
  termios current[2];
  bool had[2];
  for (int i = 0; i < 2; ++i)
    had[i] = terminals[i]->saved && tcgetattr(terminals[i]->descriptor, &current[i]) == 0;
  restoreAll();
  raiseAsDefault(SIGTSTP);  // stops here until SIGCONT
  // Blocked again until the handler is back, as on the way in.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  install(SIGTSTP, onStop, nullptr);
  for (int i = 0; i < 2; ++i)
    if (had[i] && ownedNow(terminals[i]->descriptor))
      tcsetattr(terminals[i]->descriptor, TCSANOW, &current[i]);
  errno = saved;
}

bool sameDevice(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Saves the settings of the terminals at the standard handles that the
// program owns now and has not saved yet; hides the echo of control keys
// and installs the handlers that put them back, once there is one.
void saveOwnedTerminals() {
  // Nothing may land between saving the settings and the handlers that put
  // them back.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (Terminal* terminal : {&outputTerminal, &inputTerminal}) {
    if (terminal->saved || isatty(terminal->descriptor) == 0) continue;
    if (terminal == &inputTerminal && oneTerminal) continue;
    if (!ownedNow(terminal->descriptor)) continue;
    terminal->saved = tcgetattr(terminal->descriptor, &terminal->found) == 0;
    hideControlKeyEcho(*terminal);
  }
  if (!terminalSignals && (inputTerminal.saved || outputTerminal.saved)) {
    terminalSignals = true;
    install(SIGTSTP, onStop, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Whether a terminal at a standard handle is there that the program does
// not own: it runs as a background job there.
bool inBackground() {
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO})
    if (isatty(descriptor) != 0 && !ownedNow(descriptor)) return true;
  return false;
}

}  // namespace

void startBreakWatch(std::string_view echo, std::string_view lineEnd, std::string_view) {
  breakEcho = echo;
  breakLineEnd = lineEnd;
  oneTerminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0 &&
                sameDevice(STDIN_FILENO, STDOUT_FILENO);
  watching = install(SIGINT, nullptr, onBreak);
  for (int number : ENDING_SIGNALS) install(number, onEnd, nullptr);
  // A job in the background leaves the terminal alone until it needs it.
  saveOwnedTerminals();
}

void claimTerminal() {
  // As the system stops a background job that sets the terminal, but
  // before the settings are saved, so that they are the ones the shell
  // gives the job in the foreground. Where the stop is ignored, or the
  // system drops it (an orphaned job), the program goes on after a while.
  struct sigaction stop = {};
  sigaction(SIGTTOU, nullptr, &stop);
  for (int tries = 0; tries < 50 && stop.sa_handler != SIG_IGN && inBackground(); ++tries) {
    kill(0, SIGTTOU);
    if (inBackground()) usleep(20000);
  }
  saveOwnedTerminals();
}

void resumeRunningSettings() {
  hideControlKeyEcho(inputTerminal);
  hideControlKeyEcho(outputTerminal);
}

void holdBreakKey() {
  sigset_t key;
  sigemptyset(&key);
  sigaddset(&key, SIGINT);
  held = 1;
  sigprocmask(SIG_BLOCK, &key, nullptr);
}

void releaseBreakKey() {
  resumeRunningSettings();
  sigset_t key;
  sigemptyset(&key);
  sigaddset(&key, SIGINT);
  sigprocmask(SIG_UNBLOCK, &key, nullptr);  // a key that came meanwhile lands here
  held = 0;
}

// A terminal stays open after the program: nothing to hold.
void holdWindowOnBreak() {}

void holdInterruptions() {
  interruptionsHeld = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void releaseInterruptions() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  interruptionsHeld = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A signal from here on runs its handler at once.
  int number = waitingSignal;
  if (number == 0) return;
  // As in the handler itself, the other signals that end the run wait.
  sigset_t interruptions;
  sigemptyset(&interruptions);
  addInterruptions(interruptions);
  sigprocmask(SIG_BLOCK, &interruptions, nullptr);
  if (number == SIGINT)
    onBreak(SIGINT, &waitingInfo, nullptr);
  else
    onEnd(number);
}

void restoreTerminalAsFound() { restoreAll(); }

}  // namespace fdfcut
