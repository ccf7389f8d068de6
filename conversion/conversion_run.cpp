// The course of one run: dialogue, opening, the cutting loop, the end.
#include "conversion/conversion_run.h"

#include <cstdint>
#include <span>
#include <string>

#include "channels/console.h"
#include "channels/run_end.h"
#include "channels/system_arguments.h"
#include "channels/system_file.h"
#include "channels/text_channel.h"
#include "conversion/cut_survey.h"
#include "conversion/dialogue.h"
#include "conversion/piece_extractor.h"

namespace fdfcut {

namespace {

// --help and --version: their lines on the console, and the run is over.
[[noreturn]] void showAndEnd(std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    writeLine(consoleOutput, line);
    checkIo();
  }
  endRun(0);
}

}  // namespace

void runConversion(const std::vector<std::string>& arguments) {
  startConsole(CONSOLE_TEXTS);
  if (arguments.size() > 1) {
    showOnStandardError(std::string(ONE_NAME_ONLY) + "\r\n");
    endRun(1);
  }
  if (arguments.size() == 1 && (arguments[0] == "--help" || isHostHelpSwitch(arguments[0])))
    showAndEnd(HELP_LINES);
  if (arguments.size() == 1 && arguments[0] == "--version") showAndEnd(VERSION_LINES);

  clearScreen();
  checkIo();
  for (std::string_view line : WELCOME_LINES) {
    writeLine(consoleOutput, line);
    checkIo();
  }
  std::string inputName;
  bool elsewhere = false;  // the name given is in a folder that will not be entered
  if (arguments.empty()) {
    inputName = readLine(consoleInput, TYPED_LINE_LIMIT);
    checkIo();
  } else {
    // As if typed, and as if typed in the file's own folder, so that the
    // pieces go beside the export they come from.
    const std::string& given = arguments[0];
    writeLine(consoleOutput, given);
    checkIo();
    std::size_t folder = folderPartLength(given);
    inputName = given.substr(folder);
    elsewhere = folder > 0 && (inputName.empty() || changeDirectory(given.substr(0, folder)) != 0);
  }
  writeLine(consoleOutput, OUTPUT_NAMES_LINE);
  checkIo();
  if (elsewhere) {
    writeLine(consoleOutput, NOT_FOUND_MESSAGE);
    checkIo();
    endRun(1);
  }

  TextChannel input;
  // A typed name has the dialogue's limit; a given one is the system's own
  // (Explorer passes whole paths), and has only the system's.
  bind(input, inputName, arguments.empty() ? NAME_LIMIT : NO_NAME_LIMIT);
  openForReading(input, lineFeedOwed());
  // A file that will not open is the one failure the user can mend at once,
  // so it gets a message of its own instead of the failure report.
  if (takeError() != 0) {
    writeLine(consoleOutput, NOT_FOUND_MESSAGE);
    checkIo();
    endRun(1);
  }

  TextChannel output;
  CutSurvey survey;
  // 32 bits: a count that wrapped would write pdf1.fdf again over the first piece.
  for (std::uint32_t pieceNumber = 1;; ++pieceNumber) {
    bool ended = atEnd(input);
    checkIo();
    if (ended) break;
    PieceShape shape;
    extractPiece(input, pieceNumber, output, shape);
    notePiece(survey, kindOf(shape));
  }

  writeLine(consoleOutput, CLOSING_MESSAGE);
  checkIo();
  close(input);
  checkIo();
  // Pieces of an earlier cut are only looked for: they are other people's
  // forms, and not this run's to touch.
  std::uint32_t earlierPieces = 0;
  while (fileExists(pieceName(survey.pieces + earlierPieces + 1))) ++earlierPieces;
  showOnStandardError(cutWarnings(survey, earlierPieces));
  endRun(0);
}

}  // namespace fdfcut
