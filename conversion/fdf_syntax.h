// Reading the FDF syntax as the input passes, so that both cuts know where
// forms begin and end: the %FDF- and %%EOF comments that the syntax sees,
// never those inside a literal or hex string or a stream. It keeps a few
// bytes of state, whatever the input, and takes it in windows of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/text_channel.h"

namespace fdfcut {

// Where the next byte stands; Lines past a form's syntax budget.
enum class SyntaxPlace : std::uint8_t { Code, Comment, Literal, Hex, Stream, Lines };

enum class SyntaxEvent : std::uint8_t {
  None,
  Opening,   // a form begins at `at`, its %FDF-
  Closing,   // a %%EOF seen by the syntax begins at `at`
  NeedMore,  // the window ends too soon: give at least `at` bytes from `read` on
};

// Bytes a marker and the line end after it take: what the cut by whole
// forms must have at hand to end a form. The syntax itself needs only the
// marker's five, so that a piece of the default cut that ends with %%EOF
// is judged without a byte after it.
inline constexpr std::size_t MARKER_LOOKAHEAD = 7;

// How far a string or stream may run past a %FDF- at a line's start and
// still be taken as holding it: a value that holds pasted text closes
// soon after; one that is still open this far on, or at the input's end,
// is a broken one, and the header begins a form, as a line cut would take
// it.
inline constexpr std::size_t SYNTAX_HORIZON = CHANNEL_BUFFER_SIZE / 4;

// How many bytes of a form its syntax is read for (the data of a stream
// that its /Length steps over not counted): every form of a real export,
// and no more of a form of many megabytes than keeps the cut at the speed
// of the disk. Past that the form is read as lines, as a line cut reads
// it: every %%EOF is one of its end markers, and a %FDF- at a line's
// start (after blanks, NULs and byte-order marks only) or right after a
// %%EOF begins the next form.
inline constexpr std::uint64_t SYNTAX_BUDGET =
    CHANNEL_BUFFER_SIZE / 16 > 256 ? CHANNEL_BUFFER_SIZE / 16 : 256;

struct FdfSyntax {
  SyntaxPlace place = SyntaxPlace::Code;
  bool seekingFirst = true;  // before the input's first form: any %FDF- begins one
  bool probing = false;      // a look ahead, which judges no header
  bool escaped = false;      // a backslash came in a literal string
  bool lineStart = false;    // in a string or stream: only leading bytes since a line end
  bool lessThan = false;     // a '<' in code, a dictionary's or a hex string's
  std::uint32_t depth = 0;   // of the parentheses of a literal string
  // The last token in code, as far as it tells a keyword, a name or a number.
  char token[12] = {};
  std::uint8_t tokenLength = 0;  // past the buffer: a token that is none of those
  // /Length followed by a number, perhaps by an object number and R.
  std::uint8_t lengthStage = 0;
  std::uint64_t lengthNumber = 0;
  bool lengthKnown = false;
  std::uint64_t length = 0;
  // In a stream: the line end after its keyword, its data, the check of
  // its end, or the search for endstream where no length holds.
  std::uint8_t streamStage = 0;
  std::uint64_t streamLeft = 0;
  std::uint8_t endMatched = 0;  // bytes of "endstream" matched
  std::uint64_t budgetLeft = SYNTAX_BUDGET;
  bool lineTail = false;  // read as lines: only leading bytes since a line end or a %%EOF
  std::uint64_t confirmedUntil = 0;  // a header before this lies in a string that closes
  std::uint64_t offset = 0;          // of the next byte in the input
};

struct SyntaxStep {
  std::size_t read = 0;  // bytes of the window taken in
  SyntaxEvent event = SyntaxEvent::None;
  std::uint64_t at = 0;
};

// Reads `window`, the input from syntax.offset on, up to `limit` bytes or
// the first event, after which it stops: a marker begun before the limit
// is taken whole. `last`: the window holds all that is left of the input.
SyntaxStep readSyntax(FdfSyntax& syntax, std::string_view window, std::size_t limit, bool last);

// Whether the bytes at the start of an input are UTF-16 text of a form:
// a byte-order mark and %FDF- in UTF-16, or %FDF- with its NUL bytes.
bool looksLikeUtf16(std::string_view start);
inline constexpr std::size_t UTF16_SIGN_LENGTH = 12;

}  // namespace fdfcut
