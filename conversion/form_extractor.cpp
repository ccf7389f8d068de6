// The whole-forms cut, in one pass over the input's buffer with memchr for
// the percent signs that open both markers: only the bytes around a
// marker, and those outside the forms, are looked at one by one.
//
// Whether bytes after a %%EOF belong to the form shows only later: another
// %%EOF takes them in, the next form's beginning leaves them out. They are
// written as they come and cut back when they turn out to be outside,
// which costs nothing while they are still in the piece's buffer (the
// usual case: a line end or two between forms) and one call to shorten
// the file when a window of the input ended among them.
#include "conversion/form_extractor.h"

#include <cstring>
#include <string>

#include "channels/run_end.h"
#include "channels/system_break.h"
#include "conversion/dialogue.h"
#include "conversion/piece_name.h"

namespace fdfcut {

namespace {

// A marker and the CR LF after it: what must be at hand to judge a percent sign.
constexpr std::size_t LOOKAHEAD = FORM_CLOSING.size() + 2;

// What the bytes before a position say of it.
struct Context {
  bool lineStart = true;         // only blanks and whole marks since a line end, a %%EOF or the
                                 // input's start
  std::size_t markBytes = 0;     // of a byte-order mark begun just before
  std::uint64_t contentEnd = 0;  // just after the last byte that is not a gap byte
};

// Those bytes that a run of gap bytes may hold, marks included.
bool mayBeGap(char byte) {
  return isGapByte(byte) || byte == BYTE_ORDER_MARK[0] || byte == BYTE_ORDER_MARK[1] ||
         byte == BYTE_ORDER_MARK[2];
}

struct FormCut {
  TextChannel& input;
  TextChannel& output;
  CutSurvey& survey;
  std::uint64_t base = 0;       // the input offset of the window's first byte
  Context carried;              // the context at the window's start
  std::uint64_t markerEnd = 0;  // just after the last %%EOF, wherever it stood
  std::uint32_t pieceNumber = 0;
  bool inForm = false;
  bool closed = false;          // the form has a %%EOF
  std::uint64_t formStart = 0;  // input offsets of the form in its piece
  std::uint64_t formEnd = 0;    // after its last %%EOF and the line end after it
  std::uint64_t written = 0;    // how far the form's bytes went to the piece
  // The bytes outside every form that are not gap bytes: counted from
  // where a form ended (or the input's start) up to `countedTo`, and kept
  // once the next form's beginning shows that they lie outside.
  std::uint64_t countedTo = 0;
  std::uint64_t outside = 0;
  std::size_t outsideMarkBytes = 0;

  void step(Context& context, char byte, std::uint64_t at) const {
    MarkStep mark = followMark(context.markBytes, byte);
    if (mark.dropped > 0) {
      // A mark begun and not finished: its bytes are content.
      context.lineStart = false;
      context.contentEnd = at;
    }
    if (mark.taken) return;
    if (byte == '\r' || byte == '\n')
      context.lineStart = true;
    else if (!isBlank(byte))
      context = {.lineStart = at + 1 == markerEnd, .markBytes = 0, .contentEnd = at + 1};
  }

  // The context before window[i]: from the last byte before it that no gap
  // holds, which settles all that came earlier, or from the window's start.
  Context contextAt(std::string_view window, std::size_t i) const {
    std::size_t from = i;
    while (from > 0 && mayBeGap(window[from - 1])) --from;
    Context context = carried;
    if (from > 0)
      context = {.lineStart = base + from == markerEnd, .markBytes = 0, .contentEnd = base + from};
    for (std::size_t at = from; at < i; ++at) step(context, window[at], base + at);
    return context;
  }

  void restartOutside(std::uint64_t from) {
    countedTo = from;
    outside = 0;
    outsideMarkBytes = 0;
  }

  void countOutside(std::string_view window, std::size_t to) {
    for (std::uint64_t at = countedTo; at < base + to; ++at) {
      char byte = window[at - base];
      MarkStep mark = followMark(outsideMarkBytes, byte);
      outside += mark.dropped;
      if (!mark.taken && !isGapByte(byte)) ++outside;
    }
    if (base + to > countedTo) countedTo = base + to;
  }

  void keepOutside() {
    survey.bytesOutside += outside + outsideMarkBytes;
    restartOutside(countedTo);
  }

  void startPiece(std::uint64_t at) {
    std::string name = pieceName(++pieceNumber);
    // Told only by the break key: the file under that name is not whole.
    noteUnfinishedPiece(std::string(WARNING) + name + std::string(IS_UNFINISHED) + "\r\n");
    bind(output, name);
    createForWriting(output, input.identity);
    checkIo();
    inForm = true;
    closed = false;
    formStart = written = at;
  }

  // Ends the piece at input offset `end`; `window` holds what is not yet
  // written of it.
  void finishPiece(std::string_view window, std::uint64_t end) {
    if (end > written)
      writeBytes(output, window.substr(written - base, end - written));
    else if (end < written)
      cutBack(output, end - formStart);
    checkIo();
    close(output);
    checkIo();
    noteUnfinishedPiece({});
    notePiece(survey, closed ? PieceKind::WholeForm : PieceKind::PartOfAForm, true);
    inForm = false;
  }

  // The end of the form before a beginning at window[i].
  void endFormAt(std::string_view window, std::size_t i) {
    if (closed) {
      countOutside(window, i);
      keepOutside();
      finishPiece(window, formEnd);
    } else {
      Context context = contextAt(window, i);
      finishPiece(window, context.markBytes > 0 ? base + i : context.contentEnd);
    }
  }

  void closingAt(std::string_view window, std::size_t i) {
    std::size_t after = i + FORM_CLOSING.size();
    markerEnd = base + after;
    if (!inForm) return;
    std::size_t lineEnd = 0;
    if (after < window.size() && window[after] == '\r')
      lineEnd = after + 1 < window.size() && window[after + 1] == '\n' ? 2 : 1;
    else if (after < window.size() && window[after] == '\n')
      lineEnd = 1;
    closed = true;
    formEnd = markerEnd + lineEnd;
    restartOutside(formEnd);
  }

  void beginningAt(std::string_view window, std::size_t i) {
    if (inForm) {
      endFormAt(window, i);
    } else {
      countOutside(window, i);
      keepOutside();
    }
    startPiece(base + i);
  }

  bool beginsForm(std::string_view window, std::size_t i) const {
    if (pieceNumber == 0) return true;  // the first %FDF-, wherever it lies
    Context context = contextAt(window, i);
    return context.lineStart && context.markBytes == 0;
  }

  // Acts on every marker in the window; yields how many bytes are settled,
  // short of a percent sign too near the window's end to be judged, unless
  // `last` says the input ends there.
  std::size_t scan(std::string_view window, bool last) {
    for (std::size_t cursor = 0;;) {
      const void* hit = std::memchr(window.data() + cursor, '%', window.size() - cursor);
      if (hit == nullptr) return window.size();
      auto i = static_cast<std::size_t>(static_cast<const char*>(hit) - window.data());
      if (!last && window.size() - i < LOOKAHEAD) return i;
      std::string_view rest = window.substr(i);
      if (rest.starts_with(FORM_CLOSING)) {
        closingAt(window, i);
        cursor = i + FORM_CLOSING.size();
      } else if (rest.starts_with(FORM_OPENING) && beginsForm(window, i)) {
        beginningAt(window, i);
        cursor = i + FORM_OPENING.size();
      } else {
        cursor = i + 1;
      }
    }
  }

  // Before the window moves on past `done` bytes.
  void leave(std::string_view window, std::size_t done) {
    if (inForm && base + done > written) {
      writeBytes(output, window.substr(written - base, base + done - written));
      checkIo();
      written = base + done;
    }
    if (!inForm || closed) countOutside(window, done);
    carried = contextAt(window, done);
    base += done;
  }

  // At the physical end, where all of the form is written.
  void finish() {
    if (!inForm) return;
    if (closed) {
      keepOutside();
      finishPiece({}, formEnd);
    } else {
      finishPiece({}, carried.markBytes > 0 ? base : carried.contentEnd);
    }
  }
};

}  // namespace

void cutWholeForms(TextChannel& input, TextChannel& output, CutSurvey& survey) {
  survey.byWholeForms = true;
  FormCut cut{.input = input, .output = output, .survey = survey, .carried = {}};
  for (;;) {
    std::string_view window = peekBytes(input, LOOKAHEAD);
    checkIo();
    if (window.empty()) break;
    std::size_t done = cut.scan(window, input.physicalEnd);
    cut.leave(window, done);
    skipBytes(input, done);
  }
  cut.finish();
}

}  // namespace fdfcut
