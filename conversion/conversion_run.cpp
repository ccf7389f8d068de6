// The course of one run: the arguments, the dialogue, the opening, the
// cut, the end.
#include "conversion/conversion_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "channels/console.h"
#include "channels/failure_explanation.h"
#include "channels/pending_error.h"
#include "channels/run_end.h"
#include "channels/system_arguments.h"
#include "channels/system_break.h"
#include "channels/system_console.h"
#include "channels/system_file.h"
#include "channels/text_channel.h"
#include "conversion/cut_survey.h"
#include "conversion/dialogue.h"
#include "conversion/fdf_syntax.h"
#include "conversion/form_extractor.h"
#include "conversion/judge_beside.h"
#include "conversion/piece_extractor.h"
#include "conversion/piece_name.h"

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

[[noreturn]] void refuse(std::string_view line) {
  showOnStandardError(std::string(line) + "\r\n");
  endRun(1);
}

bool isHelp(std::string_view argument) {
  return argument == "--help" || isHostHelpSwitch(argument);
}

// What the arguments ask for: the cut by whole forms or not, and the name,
// where one is given. The rest ends the run here.
struct Request {
  bool wholeForms = false;
  std::vector<std::string> names;  // none or one
};

Request requestOf(const std::vector<std::string>& arguments) {
  Request request;
  for (const std::string& argument : arguments) {
    if (argument == WHOLE_FORMS_OPTION && !request.wholeForms)
      request.wholeForms = true;
    else
      request.names.push_back(argument);
  }
  if (request.wholeForms) {
    for (const std::string& name : request.names)
      if (isHelp(name) || name == "--version" || name == WHOLE_FORMS_OPTION)
        refuse(OPTION_WITH_A_NAME_ONLY);
  }
  if (request.names.size() > 1) refuse(ONE_NAME_ONLY);
  if (!request.wholeForms && request.names.size() == 1) {
    if (isHelp(request.names[0])) showAndEnd(HELP_LINES);
    if (request.names[0] == "--version") showAndEnd(VERSION_LINES);
  }
  return request;
}

// Whether a form stands anywhere after the read position; reads on, and
// writes nothing, as fast as the input comes.
bool formFollows(TextChannel& input) {
  for (;;) {
    std::string_view window = peekBytes(input, FORM_OPENING.size());
    checkIo();
    if (window.size() < FORM_OPENING.size()) return false;
    if (window.find(FORM_OPENING) != std::string_view::npos) return true;
    skipBytes(input, window.size() - (FORM_OPENING.size() - 1));
  }
}

// Cuts the file `inputName` (the standard input when empty) in the current
// directory, then shows the closing line and the warnings. `firstFree` is
// the number after every piece this run has made before.
CutSurvey cutInput(const std::string& inputName, bool typed, bool wholeForms,
                   std::string_view givenName, std::uint32_t firstFree = 1) {
  TextChannel input;
  // A typed name has the dialogue's limit; a given one is the system's own
  // (Explorer passes whole paths), and has only the system's.
  bind(input, inputName, typed ? NAME_LIMIT : NO_NAME_LIMIT);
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
  if (wholeForms) {
    cutWholeForms(input, output, survey);
  } else {
    PieceJudge judge;
    JudgeBeside beside;
    bool alongside = startJudgingBeside(beside, input);
    // 32 bits: a count that wrapped would write pdf1.fdf again over the first piece.
    for (std::uint32_t pieceNumber = 1;;) {
      bool ended = atEnd(input);
      checkIo();
      if (ended) break;
      pieceNumber += alongside ? cutPiecesJudgedBeside(input, pieceNumber, output, beside)
                               : extractPieces(input, pieceNumber, output, judge, survey);
    }
    if (alongside) {
      finishJudgingBeside(beside, input, judge, survey);
      checkIo();
    }
    // Stopped by a code 26 rather than by the end: the rest is only looked
    // through, so that forms it holds are not lost in silence.
    bool stopped = !peekBytes(input, 1).empty();
    checkIo();
    endJudging(judge, survey, !stopped);
    survey.formsAfterStop = stopped && formFollows(input);
  }

  writeLine(consoleOutput, CLOSING_MESSAGE);
  checkIo();
  FileIdentity cutFile = input.identity;
  close(input);
  checkIo();
  // Pieces of an earlier cut are only looked for: they are other people's
  // forms, and not this run's to touch. The file just cut, named like a
  // piece, is none of them.
  std::string earlier;
  for (std::uint32_t number = std::max(survey.pieces + 1, firstFree);; ++number) {
    std::uint32_t first = number;
    while (fileExists(pieceName(number)) && !namesFile(pieceName(number), cutFile)) ++number;
    earlier += earlierPiecesWarning(first, number - first);
    if (!namesFile(pieceName(number), cutFile)) break;
  }
  ShellQuoting quoting = hostShellIsCmd() ? ShellQuoting::Cmd : ShellQuoting::Posix;
  showOnStandardError(cutWarnings(survey, givenName, quoting) + earlier);
  return survey;
}

// The lines that name the files under the names that the cut by whole
// forms would need past the first cut's `made` pieces; empty when they
// are free.
std::string piecesInTheWay(const std::string& inputName, bool typed, std::uint32_t made) {
  TextChannel input;
  bind(input, inputName, typed ? NAME_LIMIT : NO_NAME_LIMIT);
  openForReading(input);
  // Moved or deleted since the first cut: as the first cut would say it.
  if (takeError() != 0) {
    writeLine(consoleOutput, NOT_FOUND_MESSAGE);
    checkIo();
    endRun(1);
  }
  std::uint32_t forms = countWholeForms(input);
  close(input);
  checkIo();
  std::string lines;
  for (std::uint32_t number = made + 1; number <= forms;) {
    std::uint32_t first = number;
    while (number <= forms && fileExists(pieceName(number))) ++number;
    if (number > first) {
      std::string names = pieceName(first);
      if (number - first > 1) names += std::string(THROUGH) + pieceName(number - 1);
      lines += std::string(WARNING) + names +
               std::string(number - first > 1 ? ARE_IN_THE_WAY : IS_IN_THE_WAY) + "\r\n";
    }
    ++number;
  }
  return lines;
}

}  // namespace

void runConversion(const std::vector<std::string>& arguments) {
  startConsole(CONSOLE_TEXTS);
  Request request = requestOf(arguments);

  clearScreen();
  checkIo();
  for (std::string_view line : WELCOME_LINES) {
    writeLine(consoleOutput, line);
    checkIo();
  }
  std::string inputName;
  std::string givenName;   // as the user gave it, for the command that cuts by whole forms
  bool elsewhere = false;  // the name given is in a folder that will not be entered
  bool typed = request.names.empty();
  if (typed) {
    inputName = readLine(consoleInput, TYPED_LINE_LIMIT);
    checkIo();
    givenName = inputName;
  } else {
    // As if typed, and as if typed in the file's own folder, so that the
    // pieces go beside the export they come from.
    givenName = request.names[0];
    writeLine(consoleOutput, givenName);
    checkIo();
    std::size_t folder = folderPartLength(givenName);
    inputName = givenName.substr(folder);
    elsewhere =
        folder > 0 && (inputName.empty() || changeDirectory(givenName.substr(0, folder)) != 0);
  }
  writeLine(consoleOutput, OUTPUT_NAMES_LINE);
  checkIo();
  holdWindowOnBreak();
  if (elsewhere) {
    writeLine(consoleOutput, NOT_FOUND_MESSAGE);
    checkIo();
    endRun(1);
  }

  CutSurvey survey = cutInput(inputName, typed, request.wholeForms, givenName);

  // Where the window closes with the run, the cut by whole forms is one
  // key away when this cut broke forms or lost some.
  bool mendable = !request.wholeForms && !inputName.empty() &&
                  (survey.partsOfForms > 0 || survey.formsAfterStop);
  if (!mendable) endRun(0);
  char32_t key = askInOwnWindow(WHOLE_FORMS_KEY_PROMPT, 0);
  if (key == NO_WINDOW) endRun(0);
  if (key != U'F' && key != U'f') endRun(0, true);
  // F replaces only what the first cut wrote: the names the forms need
  // past its pieces must be free, or no piece is made at all.
  std::string inTheWay = piecesInTheWay(inputName, typed, survey.pieces);
  if (!inTheWay.empty()) {
    showOnStandardError(inTheWay + std::string(MOVE_THEM_AWAY) + "\r\n");
    endRun(0);
  }
  CutSurvey again = cutInput(inputName, typed, true, givenName, survey.pieces + 1);
  // This run's own pieces past the new count would pass for forms; one
  // that stays is said, and the status is its number.
  int status = 0;
  for (std::uint32_t number = again.pieces + 1; number <= survey.pieces; ++number) {
    std::string name = pieceName(number);
    if (int failed = removeFile(name); failed != 0) {
      FailedOperation removal{
          .operation = Operation::Remove, .stream = Stream::NamedFile, .file = name};
      showOnStandardError(failureExplanation(failed, removal, CONSOLE_TEXTS.failure));
      if (status == 0) status = failed;
    }
  }
  endRun(status);
}

}  // namespace fdfcut
