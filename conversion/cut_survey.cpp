// Telling what the cut made. The default cut's pieces are judged by the
// forms' syntax as their bytes go by: a piece is its whole form when it
// holds one form's %FDF- and ends with that form's last %%EOF, which
// shows only when the next form begins, so that verdict may be revised
// once.
#include "conversion/cut_survey.h"

#include <algorithm>

#include "channels/text_channel.h"
#include "conversion/dialogue.h"
#include "conversion/piece_name.h"

namespace fdfcut {

namespace {

std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

bool isPlainForSh(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

bool isPlainForCmd(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_.:\\/-").find(c) != std::string_view::npos;
}

// The cause of a cut made at `judge.cutAt`, from where the syntax stands
// there; `marker` when the bytes there are %%EOF.
std::uint16_t causeAt(const PieceJudge& judge, bool marker) {
  if (!judge.inForm) return 0;  // before the first form: not a form cut in two
  if (judge.cutAtCode26) return judge.formClosed ? 0 : CODE_26_IN_A_FORM;
  switch (judge.syntax.place) {
    case SyntaxPlace::Literal:
    case SyntaxPlace::Hex:
      return marker ? MARKER_IN_A_VALUE : PERCENT_IN_A_VALUE;
    case SyntaxPlace::Stream:
      return marker ? MARKER_IN_A_VALUE : PERCENT_IN_A_STREAM;
    default:
      // A %%EOF that the syntax sees ends the form where it should; a
      // header comment past the head, where bytes before the form pushed
      // it, is their doing.
      if (marker || judge.formClosed) return 0;
      return judge.openings > 0 && judge.firstOpening > judge.pieceStart ? BYTES_BEFORE_FORM
                                                                         : COMMENT_IN_A_FORM;
  }
}

// The form under way turned out broken: it has no whole piece.
void noteDamage(PieceJudge& judge, CutSurvey& survey, std::uint8_t damage) {
  if (damage == 0) return;
  survey.damage |= damage;
  if (judge.candidate != 0) {
    reviseToPartOfAForm(survey, judge.candidate);
    judge.candidate = 0;
  }
}

// Another %%EOF of the form: the pieces since its last one were an update.
void reviseAfterMarker(PieceJudge& judge, CutSurvey& survey) {
  for (std::uint32_t number : judge.afterMarkerNamed)
    reviseToPartOfAForm(survey, number, PieceKind::NoForm);
  survey.partsOfForms +=
      judge.afterMarker - static_cast<std::uint32_t>(judge.afterMarkerNamed.size());
  if (judge.afterMarker > 0) survey.causes |= judge.afterMarkerCauses | UPDATE_AFTER_MARKER;
  judge.afterMarkerNamed.clear();
  judge.afterMarker = 0;
  judge.afterMarkerCauses = 0;
}

// Damage that the syntax found since.
void takeDamage(PieceJudge& judge, CutSurvey& survey, std::uint8_t found, bool closing) {
  noteDamage(judge, survey, judge.damage.take(found, judge.formClosed, closing));
}

// A Closing's damage is the syntax's own where it was found.
void onEvent(PieceJudge& judge, CutSurvey& survey, const SyntaxStep& step) {
  if (judge.inForm) takeDamage(judge, survey, step.damage, step.event == SyntaxEvent::Closing);
  if (step.event == SyntaxEvent::Opening) {
    ++survey.formsSeen;
    if (judge.openings++ == 0) judge.firstOpening = step.at;
    if (judge.cutAtPercent && step.at == judge.cutAt)
      judge.cutCause |= judge.inForm && !judge.formClosed ? MISSING_MARKER : BYTES_BEFORE_FORM;
    judge.candidate = 0;  // its form ended at the %%EOF it ends with: it is whole
    judge.afterMarkerNamed.clear();
    judge.afterMarker = 0;
    judge.afterMarkerCauses = 0;
    judge.inForm = true;
    judge.formClosed = false;
    judge.damage = {};
  } else if (step.event == SyntaxEvent::Closing && judge.inForm) {
    if (judge.candidate != 0 && step.at + FORM_CLOSING.size() > judge.candidateEnd) {
      reviseToPartOfAForm(survey, judge.candidate);
      survey.causes |= UPDATE_AFTER_MARKER;
      judge.candidate = 0;
    }
    reviseAfterMarker(judge, survey);
    judge.formClosed = true;
    judge.lastClosingEnd = step.at + FORM_CLOSING.size();
  }
}

// The syntax under the bytes the cut copies, with the cause of its cut.
std::size_t judgeSyntax(PieceJudge& judge, CutSurvey& survey, std::string_view window,
                        std::size_t count, bool last, std::size_t& want) {
  const std::uint64_t start = judge.position;
  const std::uint64_t end = start + count;
  while (judge.syntax.offset < end) {
    auto from = static_cast<std::size_t>(judge.syntax.offset - start);
    std::size_t limit = count - from;
    bool judging = (judge.cutAtPercent || judge.cutAtCode26) && !judge.cutJudged &&
                   judge.syntax.offset <= judge.cutAt;
    if (judging) {
      if (judge.syntax.offset == judge.cutAt) {
        // Where the scan stopped: what the syntax finds there is the cause.
        auto at = static_cast<std::size_t>(judge.cutAt - start);
        if (window.size() - at < FORM_CLOSING.size() && !last) {
          want = FORM_CLOSING.size();
          judge.position = judge.syntax.offset;
          return from;
        }
        bool marker = !judge.cutAtCode26 && window.substr(at).starts_with(FORM_CLOSING);
        SyntaxPlace place = judge.syntax.place;
        if (marker && judge.inForm &&
            (place == SyntaxPlace::Literal || place == SyntaxPlace::Hex ||
             place == SyntaxPlace::Stream))
          judge.markerCutPending = true;  // the syntax tells, once it has read it
        else
          judge.cutCause |= causeAt(judge, marker);
        judge.cutJudged = true;
      } else {
        limit = std::min<std::size_t>(limit, judge.cutAt - judge.syntax.offset);
      }
    }
    SyntaxStep step = readSyntax(judge.syntax, window.substr(from), limit, last);
    if (judge.markerCutPending && step.event != SyntaxEvent::NeedMore) {
      // A %%EOF that ends a broken form is its end, not a cut in two.
      if (step.event != SyntaxEvent::Closing || step.at != judge.cutAt)
        judge.cutCause |= MARKER_IN_A_VALUE;
      judge.markerCutPending = false;
    }
    if (step.event == SyntaxEvent::NeedMore) {
      want = static_cast<std::size_t>(step.at);
      std::size_t free = static_cast<std::size_t>(judge.syntax.offset - start);
      judge.position = judge.syntax.offset;
      return free;
    }
    if (step.event == SyntaxEvent::Opening && judge.openings == 0 && !judge.startedClean) {
      // After a form without %%EOF, only gap bytes may come before this one.
      PieceShape before = judge.shape;
      seeBytes(before, window.substr(0, static_cast<std::size_t>(step.at - start)));
      judge.startedClean = holdsOnlyGapBytes(before);
    }
    if (step.event == SyntaxEvent::Closing) judge.closings = true;
    onEvent(judge, survey, step);
  }
  judge.position = end;
  return count;
}

}  // namespace

void seeBytes(PieceShape& shape, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size() && !shape.holdsSomething; ++at) {
    char byte = bytes[at];
    MarkStep mark = followMark(shape.markBytes, byte);
    // The start of a mark that is not one begins the piece's content.
    if (mark.dropped > 0 || (!mark.taken && !isGapByte(byte))) shape.holdsSomething = true;
  }
}

bool holdsOnlyGapBytes(const PieceShape& shape) {
  return !shape.holdsSomething && shape.markBytes == 0;
}

void startJudgedPiece(PieceJudge& judge, std::uint32_t number) {
  judge.number = number;
  judge.pieceStart = judge.position;
  judge.openings = 0;
  judge.startedClean =
      !judge.inForm || (judge.formClosed && judge.lastClosingEnd <= judge.position);
  judge.shape = {};
  judge.closings = false;
  judge.cutAtPercent = false;
  judge.cutAtCode26 = false;
  judge.cutJudged = false;
  judge.markerCutPending = false;
  judge.cutCause = 0;
}

void noteInputStart(CutSurvey& survey, std::uint64_t position, std::string_view bytes) {
  std::string& start = survey.inputStart;
  if (position > start.size() || start.size() >= INPUT_SIGN_LENGTH) return;
  auto from = static_cast<std::size_t>(start.size() - position);
  if (from < bytes.size()) start.append(bytes.substr(from, INPUT_SIGN_LENGTH - start.size()));
}

std::size_t judgeBytes(PieceJudge& judge, CutSurvey& survey, std::string_view window,
                       std::size_t count, bool last, std::size_t& want) {
  noteInputStart(survey, judge.position, window.substr(0, count));
  std::size_t free = judgeSyntax(judge, survey, window, count, last, want);
  seeBytes(judge.shape, window.substr(0, free));
  return free;
}

void judgePadding(PieceJudge& judge, std::size_t padding) {
  seeBytes(judge.shape, std::string(padding, END_OF_TEXT));
}

void endJudgedPiece(PieceJudge& judge, CutSurvey& survey) {
  PieceKind kind = PieceKind::PartOfAForm;
  bool afterMarker = false;
  if (judge.openings == 0 && holdsOnlyGapBytes(judge.shape)) {
    kind = PieceKind::NoForm;
  } else if (judge.openings == 0 && judge.startedClean && !judge.closings) {
    // Bytes outside every form, unless an update of the form before goes on.
    kind = PieceKind::NoForm;
    afterMarker = judge.inForm;
  } else if (judge.openings == 1 && judge.startedClean && judge.formClosed &&
             judge.damage.own == 0 && judge.lastClosingEnd == judge.position) {
    kind = PieceKind::WholeForm;
    judge.candidate = judge.number;
    judge.candidateEnd = judge.position;
  } else {
    survey.causes |= judge.cutCause;
  }
  notePiece(survey, kind);
  if (afterMarker) {
    if (survey.named.size() > 0 && survey.named.back().first == judge.number)
      judge.afterMarkerNamed.push_back(judge.number);
    ++judge.afterMarker;
    judge.afterMarkerCauses |= judge.cutCause;
  }
}

void endJudging(PieceJudge& judge, CutSurvey& survey, bool physicalEnd) {
  if (physicalEnd && judge.inForm) takeDamage(judge, survey, damageAtEnd(judge.syntax), false);
}

void notePiece(CutSurvey& survey, PieceKind kind) {
  std::uint32_t number = ++survey.pieces;
  if (kind == PieceKind::PartOfAForm) ++survey.partsOfForms;
  if (kind == PieceKind::WholeForm)
    ++survey.wholeForms;
  else if (survey.named.size() < NAMED_PIECES_LIMIT)
    survey.named.emplace_back(number, kind);
  else
    ++survey.unnamed;
}

void reviseToPartOfAForm(CutSurvey& survey, std::uint32_t number, PieceKind was) {
  ++survey.partsOfForms;
  if (was == PieceKind::NoForm) {
    // Named already, in its place.
    for (auto& entry : survey.named)
      if (entry.first == number) entry.second = PieceKind::PartOfAForm;
    return;
  }
  --survey.wholeForms;
  auto place = std::lower_bound(survey.named.begin(), survey.named.end(),
                                std::pair{number, PieceKind::WholeForm},
                                [](const auto& a, const auto& b) { return a.first < b.first; });
  if (place == survey.named.end() && survey.named.size() == NAMED_PIECES_LIMIT) {
    ++survey.unnamed;
    return;
  }
  survey.named.insert(place, {number, PieceKind::PartOfAForm});
  if (survey.named.size() > NAMED_PIECES_LIMIT) {
    survey.named.pop_back();
    ++survey.unnamed;
  }
}

std::string quotedForShell(std::string_view name, ShellQuoting quoting) {
  // A control byte would draw over the line, and what a person copies off
  // the screen would not be the name: no quoting shows it.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return {};
  bool plain = true;
  for (char c : name)
    if (!(quoting == ShellQuoting::Posix ? isPlainForSh(c) : isPlainForCmd(c))) plain = false;
  // zsh expands a word that begins with = to a command's path, and every
  // shell a leading ~ to a home.
  if (name.starts_with("=")) plain = false;
  // A leading dash would be read as an option.
  std::string word = name.starts_with("-") ? "./" + std::string(name) : std::string(name);
  if (plain && !name.empty()) return word;
  if (quoting == ShellQuoting::Posix) {
    // Inside single quotes nothing is special but the quote itself.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  // cmd expands %VAR% even inside double quotes, and !VAR! there too with
  // delayed expansion (cmd /v:on); a double quote cannot stand inside them.
  for (char c : word)
    if (c == '"' || c == '%' || c == '!') return {};
  return "\"" + word + "\"";
}

std::string cutWarnings(const CutSurvey& survey, std::string_view givenName, ShellQuoting quoting) {
  std::string lines;
  if (survey.formsSeen == 0 && !survey.formsAfterStop) {
    InputKind kind = kindOfInput(survey.inputStart);
    lines += line(kind == InputKind::Utf16  ? UTF16_WARNING
                  : kind == InputKind::Xfdf ? XFDF_WARNING
                                            : NO_FDF_FORM_WARNING);
    return lines;
  }
  // In piece order, as the user will open them.
  for (const auto& [number, kind] : survey.named) {
    std::string_view says = kind == PieceKind::NoForm ? HOLDS_NO_FORM : HOLDS_PART_OF_A_FORM;
    lines += line(std::string(WARNING) + pieceName(number) + std::string(says));
  }
  if (survey.unnamed > 0)
    lines += line(std::string(WARNING) + std::string(AND_OTHERS_BEFORE) +
                  std::to_string(survey.unnamed) + std::string(AND_OTHERS_AFTER));
  const std::pair<CutCause, std::string_view> causeLines[] = {
      {PERCENT_IN_A_VALUE, PERCENT_CUTS_A_FORM},   {PERCENT_IN_A_STREAM, PERCENT_IN_A_STREAM_LINE},
      {MARKER_IN_A_VALUE, MARKER_IN_A_VALUE_LINE}, {COMMENT_IN_A_FORM, COMMENT_CUTS_A_FORM},
      {UPDATE_AFTER_MARKER, UPDATE_CUTS_A_FORM},   {MISSING_MARKER, MISSING_MARKER_LINE},
      {BYTES_BEFORE_FORM, BYTES_BEFORE_FORM_LINE}, {CODE_26_IN_A_FORM, CODE_26_CUTS_A_FORM},
  };
  // What no cut can mend, in either mode: the form itself is broken.
  const std::pair<FormDamage, std::string_view> damageLines[] = {
      {VALUE_LEFT_OPEN, VALUE_LEFT_OPEN_LINE},
      {STREAM_LEFT_OPEN, STREAM_LEFT_OPEN_LINE},
      {LENGTH_UNCHECKED, LENGTH_UNCHECKED_LINE},
  };
  bool mendable = survey.formsAfterStop;
  if (!survey.byWholeForms) {
    for (const auto& [cause, text] : causeLines) {
      if ((survey.causes & cause) != 0) {
        lines += line(text);
        mendable = true;
      }
    }
  }
  for (const auto& [damage, text] : damageLines)
    if ((survey.damage & damage) != 0) lines += line(text);
  if (survey.formsAfterStop) lines += line(CODE_26_STOPPED_THE_CUT);
  // The way out, once, after what calls for it.
  if (mendable) {
    if (givenName.empty()) {
      lines += line(WHOLE_FORMS_COMMAND);
    } else if (std::string word = quotedForShell(givenName, quoting); !word.empty()) {
      lines += line(std::string(WHOLE_FORMS_COMMAND) + " " + word);
    } else {
      lines += line(WHOLE_FORMS_AFTER_RENAMING);
    }
  }
  if (survey.bytesOutside > 0)
    lines += line(std::string(WARNING) + std::to_string(survey.bytesOutside) +
                  std::string(BYTES_OUTSIDE_FORMS));
  return lines;
}

std::string earlierPiecesWarning(std::uint32_t first, std::uint32_t count) {
  if (count == 0) return {};
  if (count == 1)
    return line(std::string(WARNING) + pieceName(first) + std::string(COMES_FROM_BEFORE));
  return line(std::string(WARNING) + pieceName(first) + std::string(THROUGH) +
              pieceName(first + count - 1) + std::string(COME_FROM_BEFORE));
}

}  // namespace fdfcut
