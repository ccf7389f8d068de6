// The whole-forms cut, in one pass over the input's buffer, driven by the
// forms' syntax: where a form begins and where its %%EOF markers end it.
//
// Whether bytes after a %%EOF belong to the form shows only later: another
// %%EOF takes them in (an incremental update), the next form's beginning
// leaves them out. From a file on a disk they are not written until that
// is known, and read again from the file if they have left the buffer by
// then, so bytes outside every form never need room on the disk. A pipe
// cannot be read again: there they are written ahead and cut back, up to
// WRITE_AHEAD_LIMIT.
//
// From a file, the bytes known to be the form's are written while a
// second thread reads the syntax of the rest of the window and keeps its
// events for later: what is written hangs only on what was read before.
// Inside a long form, a window after one of no event is written whole
// while its syntax is read beside, and cut back if an event shows up.
#include "conversion/form_extractor.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "channels/pending_error.h"
#include "channels/run_end.h"
#include "channels/system_file.h"
#include "conversion/fdf_syntax.h"
#include "conversion/piece_name.h"
#include "conversion/side_work.h"

namespace fdfcut {

namespace {

// Bytes of the one line end that `rest` begins with, after a %%EOF.
std::size_t lineEndLength(std::string_view rest) {
  if (rest.starts_with("\r\n")) return 2;
  return rest.starts_with("\r") || rest.starts_with("\n") ? 1 : 0;
}

// Events in a window's first part past which its pieces' own writes and
// files take the time, and the hand-overs would only add to it.
constexpr std::size_t FEW_EVENTS = 4;
// Bytes at a window's end that are read only with the next one in view:
// past a %%EOF, the line end that closingAt looks for.
constexpr std::size_t KEPT = 8;

// Bytes that may lie outside every form, as they pass: those that are not
// gap bytes, a byte-order mark among gap bytes being one too.
struct OutsideCount {
  std::uint64_t bytes = 0;
  std::size_t markBytes = 0;  // of a mark begun, not yet known to be one

  void add(std::string_view run) {
    std::size_t at = 0;
    while (at < run.size()) {
      if (markBytes == 0) {
        // Up to the next byte that may begin a mark, a run in which only
        // the gap bytes are not counted.
        const void* mark = std::memchr(run.data() + at, BYTE_ORDER_MARK[0], run.size() - at);
        std::size_t plain =
            mark != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(mark) - run.data()) - at
                : run.size() - at;
        bytes += countNotGapBytes(run.substr(at, plain));
        at += plain;
        if (at == run.size()) break;
      }
      char byte = run[at];
      MarkStep mark = followMark(markBytes, byte);
      bytes += mark.dropped;
      if (!mark.taken && !isGapByte(byte)) ++bytes;
      ++at;
    }
  }
};

struct FormCut {
  TextChannel& input;
  TextChannel& output;
  CutSurvey& survey;
  bool seekable = false;  // the input can be read again at any offset
  FdfSyntax syntax{};
  std::uint64_t base = 0;  // the input offset of the window's first byte
  std::uint32_t pieceNumber = 0;
  bool inForm = false;
  bool closed = false;  // the form has a %%EOF
  FormDamageLedger damage{};
  void takeDamage(std::uint8_t found, bool closing) { damage.take(found, closed, closing); }
  bool lineEndPending = false;   // the window ended right after it
  bool quiet = false;            // the last window held no event
  std::uint64_t formStart = 0;   // input offsets of the form in its piece
  std::uint64_t formEnd = 0;     // after its last %%EOF and the line end after it
  std::uint64_t contentEnd = 0;  // of a form without %%EOF: after its last byte that is
                                 // not a gap byte
  std::uint64_t written = 0;     // how far the input went to the piece
  // The bytes outside every form that are not gap bytes: counted from
  // where a form ended (or the input's start) up to `countedTo`, and kept
  // once the next form's beginning shows that they lie outside.
  std::uint64_t countedTo = 0;
  OutsideCount outside{};

  void restartOutside(std::uint64_t from) {
    countedTo = from;
    outside = {};
  }

  void countOutside(std::string_view window, std::size_t to) {
    const std::uint64_t end = base + to;
    if (end <= countedTo) return;
    outside.add(window.substr(static_cast<std::size_t>(countedTo - base),
                              static_cast<std::size_t>(end - countedTo)));
    countedTo = end;
  }

  void keepOutside() {
    survey.bytesOutside += outside.bytes + outside.markBytes;
    restartOutside(countedTo);
  }

  // Of a form without %%EOF: its last byte that is not a gap byte, before
  // window[to].
  void findContentEnd(std::string_view window, std::size_t to) {
    std::size_t from = formStart > base ? static_cast<std::size_t>(formStart - base) : 0;
    for (std::size_t at = to; at > from; --at) {
      if (!isGapByte(window[at - 1])) {
        if (base + at > contentEnd) contentEnd = base + at;
        return;
      }
    }
  }

  // Hands input bytes [from, to) to the piece: from the window where it
  // still holds them, from the file before that. Nothing here reads the
  // syntax, so it may run while the side thread reads on. Failures stay
  // pending; false where the file's own bytes did not come back.
  bool writeSpan(std::string_view window, std::uint64_t from, std::uint64_t to) {
    if (from < base) {
      std::uint64_t end = to < base ? to : base;
      writeFromInput(output, input, from, end - from);
      if (pendingError != 0) return false;
      from = end;
    }
    if (to > from) writeBytes(output, window.substr(from - base, to - from));
    return true;
  }
  // A file that changed or failed under the cut: the piece would not be
  // its form, so it goes. Other failures stay pending for the caller,
  // which may have a piece to cut back first.
  void checkReread(bool reread) {
    if (reread) return;
    dropPieceOnFailure(output, pieceNumber);
    checkIo();
  }
  void writeRange(std::string_view window, std::uint64_t from, std::uint64_t to) {
    checkReread(writeSpan(window, from, to));
  }

  std::uint64_t settledEnd() const { return closed ? formEnd : contentEnd; }

  // On a failure while bytes were written ahead, the piece is cut back to
  // the form's own bytes, so that the failure leaves no piece holding
  // others; then the run ends with the failure.
  void checkWriteAhead(std::uint64_t settled) {
    if (pendingError != 0 && inForm && output.handedOver > settled - formStart) {
      int number = pendingError;
      FailedOperation failure = pendingFailure;
      takeError();
      cutBack(output, settled - formStart);
      takeError();
      noteFailure(number, failure.operation, failure.stream, failure.file);
    }
    checkIo();
  }

  void startPiece(std::uint64_t at) {
    openPiece(output, ++pieceNumber, input.identity);
    inForm = true;
    closed = false;
    damage = {};
    formStart = written = at;
    contentEnd = at + FORM_OPENING.size();
  }

  // Ends the piece at input offset `end`; `window` holds what is not yet
  // written of it.
  void finishPiece(std::string_view window, std::uint64_t end) {
    if (end > written)
      writeRange(window, written, end);
    else if (end < written)
      cutBack(output, end - formStart);
    checkIo();
    closePiece(output);
    survey.damage |= damage.own;
    notePiece(survey, closed && damage.own == 0 ? PieceKind::WholeForm : PieceKind::PartOfAForm);
    inForm = false;
  }

  void beginningAt(std::string_view window, std::uint64_t at) {
    auto i = static_cast<std::size_t>(at - base);
    if (inForm && !closed) {
      findContentEnd(window, i);
      finishPiece(window, contentEnd);
      restartOutside(at);
    } else {
      countOutside(window, i);
      keepOutside();
      if (inForm) finishPiece(window, formEnd);
    }
    startPiece(at);
  }

  // A %%EOF at `at`; false when the line end after it is not yet at hand.
  bool closingAt(std::string_view window, std::uint64_t at, bool last) {
    if (!inForm) return true;  // the form was let go: what follows it is outside
    if (!seekable && closed && at + FORM_CLOSING.size() > formEnd + WRITE_AHEAD_LIMIT) {
      // Past the bound, wherever the pipe's writes made the windows end:
      // the form ends where it was known to, and this marker is outside.
      finishPiece(window, formEnd);
      return true;
    }
    auto after = static_cast<std::size_t>(at - base) + FORM_CLOSING.size();
    closed = true;
    std::string_view rest = window.substr(after);
    if (!last && (rest.empty() || rest == "\r")) {
      formEnd = base + after;
      restartOutside(formEnd);
      lineEndPending = true;
      return false;
    }
    takeLineEnd(rest, base + after);
    return true;
  }

  // The one line end after a %%EOF that ends at input offset `from`,
  // where `rest` begins.
  void takeLineEnd(std::string_view rest, std::uint64_t from) {
    formEnd = from + lineEndLength(rest);
    restartOutside(formEnd);
    lineEndPending = false;
  }

  // Of a file, how many bytes from `written` on, up to the window's
  // `done`, are known to be the form's.
  std::uint64_t settledToWrite(std::string_view window, std::size_t done) {
    if (!inForm) return 0;
    if (!closed) findContentEnd(window, done);
    std::uint64_t upTo = base + done;
    if (settledEnd() < upTo) upTo = settledEnd();
    return upTo > written ? upTo - written : 0;
  }
  // Writes the next `count` of them; as writeSpan.
  bool writeOn(std::string_view window, std::uint64_t count) {
    bool reread = writeSpan(window, written, written + count);
    written += count;
    return reread;
  }

  // Before the window moves on past `done` bytes: the form's bytes go to
  // its piece, and through a pipe those that may yet be its own too.
  void leave(std::string_view window, std::size_t done) {
    if (inForm) {
      if (!closed) findContentEnd(window, done);
      std::uint64_t settled = settledEnd();
      std::uint64_t upTo = base + done;
      if (seekable && settled < upTo) upTo = settled;
      if (upTo > written) {
        writeRange(window, written, upTo);
        checkWriteAhead(settled);
        written = upTo;
      }
      if (!seekable && base + done > settled + WRITE_AHEAD_LIMIT) {
        // Held no longer: the form ends where it is known to end.
        finishPiece({}, settled);
        if (!closed) restartOutside(base + done);
      }
    }
    if (!inForm || closed) countOutside(window, done);
    base += done;
  }

  // At the physical end, where all of the form that is known is written.
  void finish() {
    if (inForm) takeDamage(damageAtEnd(syntax), false);
    if (inForm && closed) {
      keepOutside();
      finishPiece({}, formEnd);
    } else if (inForm) {
      finishPiece({}, contentEnd);
    } else if (pieceNumber > 0) {
      keepOutside();  // after a form let go; with no form at all, nothing is outside one
    }
  }
};

// What an event of the syntax does to the cut; false where the window
// must end right after it. Nothing here reads the syntax's state (a
// Closing's damage is the syntax's own when it was found), so events read
// ahead are handled later as they would have been at once.
bool onEvent(FormCut& cut, std::string_view window, bool last, const SyntaxStep& step) {
  if (cut.inForm) cut.takeDamage(step.damage, step.event == SyntaxEvent::Closing);
  if (step.event == SyntaxEvent::Opening) {
    ++cut.survey.formsSeen;
    cut.beginningAt(window, step.at);
    return true;
  }
  return cut.closingAt(window, step.at, last);
}

// Of a window read ahead: its events, up to a number that makes the side
// thread stop early only in a window of tiny forms.
struct ReadAhead {
  SyntaxStep events[64];
  std::size_t count = 0;
  std::size_t read = 0;
  // Past the last %%EOF and its line end, to where the read ended: the
  // bytes that may lie outside, counted beside too.
  std::uint64_t countFrom = 0;
  std::uint64_t countTo = 0;
  OutsideCount outside{};

  // Reads the syntax of `bytes`, keeping its events.
  void readEventsOf(FdfSyntax& syntax, std::string_view bytes, std::size_t& want) {
    read = readEvents(syntax, bytes, false, want, [&](const SyntaxStep& step) {
      events[count++] = step;
      return count < std::size(events);
    });
  }

  // Counts them, where `window` begins at input offset `base` and `done`
  // of its bytes were read before the read ahead.
  void countAfterLastClosing(std::string_view window, std::uint64_t base, std::size_t done) {
    if (count == 0 || events[count - 1].event != SyntaxEvent::Closing) return;
    auto from = static_cast<std::size_t>(events[count - 1].at - base) + FORM_CLOSING.size();
    from += lineEndLength(window.substr(from));
    std::size_t to = done + read;
    if (from > to) return;
    outside.add(window.substr(from, to - from));
    countFrom = base + from;
    countTo = base + to;
  }
};

// A long form's window, when the one before held no event: its bytes go
// to the piece while the side thread reads their syntax, as if none ended
// the form. Where an event shows up after all (once a form, at its end),
// the piece is cut back to where it stood and the events are handled as
// they come; the window still holds every byte. Yields how far it read.
std::size_t guessQuiet(FormCut& cut, std::string_view window, std::size_t& want, ReadAhead& found) {
  std::string_view ahead = window.substr(0, window.size() - KEPT);
  // Trailing gap bytes wait, as leave lets them: they are not the form's
  // if the next form begins after them.
  std::size_t end = ahead.size();
  auto from = static_cast<std::size_t>(cut.written - cut.base);
  while (end > from && isGapByte(window[end - 1])) --end;
  std::uint64_t before = cut.written;
  auto readAhead = [&] { found.readEventsOf(cut.syntax, ahead, want); };
  auto writeAhead = [&] { cut.writeOn(window, end - from); };
  runAlongside(readAhead, writeAhead);
  if (found.count == 0 && found.read == ahead.size()) {
    if (cut.base + end > cut.contentEnd) cut.contentEnd = cut.base + end;
    cut.checkWriteAhead(cut.settledEnd());
    return found.read;
  }
  // A write that failed on bytes of another form says nothing of this one.
  takeError();
  cutBack(cut.output, before - cut.formStart);
  checkIo();
  cut.written = before;
  return found.read;
}

// Reads the window's syntax, its events handled in order; yields how far
// it read, and sets `want` for the next window. From a file, a long
// window's first third is read here (up to an update's %%EOF past a
// form's end, wherever it lies); the rest, but for its last bytes,
// where an event may need the next window, is read beside the write of
// what came before it, and its events handled once it is read. A third:
// writing takes about twice as long as reading the syntax, and the first
// part's syntax and the rest's write are the two that go on alone (best
// of 21 runs on 32 MiB forms: 1.29 with halves, 1.21 with thirds, 1.25
// with quarters).
std::size_t readWindow(FormCut& cut, std::string_view window, bool last, std::size_t& want) {
  std::size_t events = 0;
  auto handle = [&](const SyntaxStep& step) {
    ++events;
    return onEvent(cut, window, last, step);
  };
  std::size_t done = 0;
  if (cut.quiet && cut.inForm && !cut.closed && window.size() >= 2 * WORTH_BESIDE &&
      cut.written >= cut.base && cut.written - cut.base < window.size() - KEPT) {
    ReadAhead found;
    done = guessQuiet(cut, window, want, found);
    for (std::size_t k = 0; k < found.count; ++k) handle(found.events[k]);
  } else if (cut.seekable && window.size() >= 2 * WORTH_BESIDE) {
    // Past a %%EOF, nothing is known to be the form's before an update's
    // own %%EOF: the syntax is read on to it, and what it settles is
    // written beside the rest's syntax.
    std::size_t first = cut.inForm && cut.closed ? window.size() : window.size() / 3;
    done =
        readEvents(cut.syntax, window.substr(0, first), false, want, [&](const SyntaxStep& step) {
          return handle(step) && !(step.event == SyntaxEvent::Closing && cut.closed &&
                                   cut.settledToWrite(window, window.size()) >= WORTH_BESIDE / 2);
        });
  }
  while (done > 0 && cut.seekable && events <= FEW_EVENTS && window.size() - done >= WORTH_BESIDE) {
    // Nor is the side thread worth it where little is known to be the
    // form's yet (bytes after a %%EOF).
    std::uint64_t settled = cut.settledToWrite(window, done);
    if (settled < WORTH_BESIDE / 2) break;
    std::string_view ahead = window.substr(done, window.size() - done - KEPT);
    ReadAhead found;
    auto readAhead = [&] {
      found.readEventsOf(cut.syntax, ahead, want);
      found.countAfterLastClosing(window, cut.base, done);
    };
    bool reread = true;
    auto writeBehind = [&] { reread = cut.writeOn(window, settled); };
    runAlongside(readAhead, writeBehind);
    cut.checkReread(reread);
    cut.checkWriteAhead(cut.settledEnd());
    done += found.read;
    for (std::size_t k = 0; k < found.count; ++k) handle(found.events[k]);
    // The count beside holds where the last %%EOF left the cut counting.
    if (found.countTo > 0 && cut.countedTo == found.countFrom && cut.outside.bytes == 0 &&
        cut.outside.markBytes == 0) {
      cut.outside = found.outside;
      cut.countedTo = found.countTo;
    }
    if (found.count < std::size(found.events)) break;  // read as far as it could
  }
  done += readEvents(cut.syntax, window.substr(done), last, want, handle);
  cut.quiet = events == 0;
  return done;
}

}  // namespace

void cutWholeForms(TextChannel& input, TextChannel& output, CutSurvey& survey) {
  survey.byWholeForms = true;
  FormCut cut{.input = input, .output = output, .survey = survey};
  cut.seekable = input.identity.regular;
  std::size_t want = MARKER_LOOKAHEAD;
  for (;;) {
    std::string_view window = peekBytes(input, want);
    cut.checkWriteAhead(cut.settledEnd());
    if (window.empty()) break;
    noteInputStart(survey, cut.base, window);
    if (cut.lineEndPending) cut.takeLineEnd(window, cut.base);
    std::size_t done = readWindow(cut, window, input.physicalEnd, want);
    cut.leave(window, done);
    skipBytes(input, done);
  }
  cut.finish();
}

std::uint32_t countWholeForms(TextChannel& input) {
  FdfSyntax syntax;
  std::uint32_t forms = 0;
  std::size_t want = MARKER_LOOKAHEAD;
  for (;;) {
    std::string_view window = peekBytes(input, want);
    checkIo();
    if (window.empty()) return forms;
    skipBytes(input,
              readEvents(syntax, window, input.physicalEnd, want, [&](const SyntaxStep& step) {
                forms += step.event == SyntaxEvent::Opening ? 1 : 0;
                return true;
              }));
  }
}

}  // namespace fdfcut
