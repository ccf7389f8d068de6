// The console channels over the standard handles, and the typed line:
// from the line editor at a terminal, else read a byte at a time.
#include "channels/console.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "channels/break_report.h"
#include "channels/characters.h"
#include "channels/key_sequence.h"
#include "channels/pending_error.h"
#include "channels/system_break.h"
#include "channels/system_console.h"
#include "channels/system_file.h"
#include "channels/system_line_editor.h"

namespace fdfcut {

TextChannel consoleInput;
TextChannel consoleOutput;

namespace {

const ConsoleTexts* texts = nullptr;  // startConsole's
bool lineEndedAtCr = false;           // the last typed line did, and its LF may follow

// A typed line in UTF-8 and the CR LF after it.
constexpr std::size_t TYPED_LINE_BYTES = TYPED_LINE_LIMIT * 4 + 2;

// Puts a typed byte in the line, up to TYPED_LINE_LIMIT characters; the
// rest of the line is dropped, never part of a character.
void keepTypedByte(std::string& line, char byte) {
  std::size_t characters = characterCount(line);
  bool fits = beginsCharacter(byte) ? characters < TYPED_LINE_LIMIT
                                    : !line.empty() && characters <= TYPED_LINE_LIMIT;
  if (fits) line += byte;
}

// Takes a typed byte into the line, but for the escape sequences of keys,
// which a terminal's own line mode keeps as they came, and the Alt keys:
// none of them is part of a name, and there is no editing to do them.
void takeTypedByte(std::string& line, KeyReader& keys, char byte) {
  KeyAction action = readKeyByte(keys, byte);
  // The keypad's digits and signs; its Enter, which the terminal's own line
  // mode does not end the line with, is dropped like other control keys.
  if (action == KeyAction::Keypad) byte = keys.stands;
  if (action != KeyAction::Character && action != KeyAction::Keypad) return;
  // Nor are control keys (Ctrl-P, Ctrl-N), which the editor would take.
  auto value = static_cast<unsigned char>(byte);
  bool control = value < 0x20 || value == 0x7F;
  if (!control) keepTypedByte(line, byte);
}

// A name line in UTF-16LE, as PowerShell 5 writes one, after its first two
// bytes: the units up to the line end, as UTF-8.
int readUtf16Line(std::string& line, char first, char second) {
  char32_t pending = 0;  // a high surrogate waiting for its low half
  bool marked = first == '\xFF' && second == '\xFE';
  FileHandle input = standardInputHandle();
  for (char unit[2] = {first, second};;) {
    auto code = static_cast<char32_t>(static_cast<unsigned char>(unit[0]) |
                                      static_cast<unsigned char>(unit[1]) << 8);
    if (marked) {
      marked = false;
    } else if (code == '\n') {
      break;
    } else if (code == '\r') {
      // PowerShell ends every line with CR LF: the LF is taken with it.
      std::size_t got;
      if (int number = readSome(input, unit, 2, got); number != 0) return number;
      break;
    } else if (code >= 0xD800 && code <= 0xDBFF) {
      pending = code;
    } else {
      if (code >= 0xDC00 && code <= 0xDFFF && pending != 0)
        code = 0x10000 + ((pending - 0xD800) << 10) + (code - 0xDC00);
      pending = 0;
      char bytes[4];
      for (std::size_t i = 0, n = encodeUtf8(code, bytes); i < n; ++i)
        keepTypedByte(line, bytes[i]);
    }
    std::size_t got = 0;
    for (std::size_t have = 0; have < 2; have += got) {
      if (int number = readSome(input, unit + have, 2 - have, got); number != 0) return number;
      if (got == 0) return 0;
    }
  }
  return 0;
}

// The typed line from a terminal without the line editor, or from a pipe
// or a file, a byte at a time so that nothing past the line end leaves the
// standard input: with an empty name the input channel reads the very
// bytes that follow.
int readPlainLine(std::string& line) {
  // Bytes from a pipe or a file are the name as they are, but for the
  // byte-order mark that editors put first.
  bool keys = standardInputIsTerminal();
  FileHandle input = standardInputHandle();
  KeyReader keyReader;
  char first = 0;
  for (std::size_t count = 0;; ++count) {
    char byte;
    std::size_t got;
    if (int number = readSome(input, &byte, 1, got); number != 0) return number;
    if (got == 0 || byte == '\n') break;
    // Not a byte more: a script that sends CR waits for the answer.
    if (byte == '\r') {
      lineEndedAtCr = true;
      break;
    }
    if (keys) {
      takeTypedByte(line, keyReader, byte);
      continue;
    }
    if (count == 0) first = byte;
    if (count == 1 && namesMayComeInUtf16()) {
      bool marked = first == '\xFF' && byte == '\xFE';
      bool plain = byte == '\0' && static_cast<unsigned char>(first) < 0x80;
      if (marked || plain) {
        line.clear();
        return readUtf16Line(line, first, byte);
      }
    }
    keepTypedByte(line, byte);
    if (count == 2 && line == UTF8_BYTE_ORDER_MARK) line.clear();
  }
  return 0;
}

// The console input's refill: one typed line, ended by CR LF whether it
// ended with LF, CR LF or a lone CR. At a terminal, the host's line editor
// may read it.
int readTypedLine(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  lineEndedAtCr = false;
  std::string line;
  int edited = lineEditorServes() ? editTypedLine(line) : EDITOR_UNAVAILABLE;
  if (edited != 0 && edited != EDITOR_UNAVAILABLE) return edited;
  if (edited == 0) {
    line.resize(bytesOfCharacters(line, TYPED_LINE_LIMIT));
  } else if (int number = readPlainLine(line); number != 0) {
    return number;
  }
  line += "\r\n";
  got = std::min(line.size(), capacity);
  std::memcpy(buffer, line.data(), got);
  return 0;
}

}  // namespace

void startConsole(const ConsoleTexts& given) {
  texts = &given;
  startFileServices();
  startBreakWatch(given.breakEcho, given.lineEnd, given.closeWindowPrompt);
  openSourceForReading(consoleInput, readTypedLine, TYPED_LINE_BYTES);
  createShowingEachWrite(consoleOutput);
}

bool lineFeedOwed() { return lineEndedAtCr; }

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
  if (texts != nullptr) askInOwnWindow(texts->closeWindowPrompt, status);
}

char32_t askInOwnWindow(std::string_view prompt, int status) {
  keepStatusOnBreak(status);
  char32_t key = holdOwnWindow(prompt);
  // The run may go on after the answer: the break key then stops work again.
  keepStatusOnBreak(BREAK_STATUS);
  return key;
}

void closeConsole() {
  if (consoleOutput.mode == ChannelMode::Output) close(consoleOutput);
  if (consoleInput.mode == ChannelMode::Input) close(consoleInput);
  restoreTerminalAsFound();
}

}  // namespace fdfcut
