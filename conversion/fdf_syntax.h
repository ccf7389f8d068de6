// Reading the FDF syntax as the input passes, so that both cuts know where
// forms begin and end: the %FDF- and %%EOF comments that the syntax sees,
// never those inside a literal or hex string or a stream. It keeps a few
// bytes of state, whatever the input, takes it in windows of any size, and
// reads every form whole, whatever its size.
//
// Writers break the syntax (a value that ends with a backslash, an
// unescaped parenthesis, raw Shift_JIS or UTF-16 text, a /Length that
// lies), so a string or a searched stream is also watched for where a
// form plainly ended: a %%EOF at a line's start followed, after gap bytes
// only, by a %FDF- or by the input's end. There the string was broken: the
// form ends, with its damage said, and the next one begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/text_channel.h"

namespace fdfcut {

// Where the next byte stands.
enum class SyntaxPlace : std::uint8_t { Code, Comment, Literal, Hex, Stream };

enum class SyntaxEvent : std::uint8_t {
  None,
  Opening,   // a form begins at `at`, its %FDF-
  Closing,   // a %%EOF seen by the syntax begins at `at`
  NeedMore,  // the window ends too soon: give at least `at` bytes from `read` on
};

// What the syntax found wrong in a form, a bit each.
enum FormDamage : std::uint8_t {
  VALUE_LEFT_OPEN = 1,   // a literal or hex string that never closed
  STREAM_LEFT_OPEN = 2,  // a stream whose data no endstream ends
  LENGTH_UNCHECKED = 4,  // a long stream's /Length stepped over bytes that held an
                         // endstream, and no endstream follows it: its form may hold others
};

// The damage of the form under way, as both cuts count it: up to its last
// %%EOF, all that the syntax finds is the form's own; past it, the bytes
// may be bytes outside, so what is found there is the form's only once
// another %%EOF of it comes.
struct FormDamageLedger {
  std::uint8_t own = 0;      // FormDamage
  std::uint8_t pending = 0;  // found past the form's last %%EOF
  // Takes what the syntax found, `closed` if the form had a %%EOF before
  // and `closing` at one; yields what became the form's own just now.
  std::uint8_t take(std::uint8_t found, bool closed, bool closing) {
    std::uint8_t fresh = found & static_cast<std::uint8_t>(~(own | pending));
    if (closed && !closing) {
      pending |= fresh;
      return 0;
    }
    std::uint8_t added = fresh | pending;
    own |= added;
    pending = 0;
    return added;
  }
};

// Bytes a marker and the line end after it take: what the cut by whole
// forms must have at hand to end a form. The syntax itself needs only the
// marker's five, so that a piece of the default cut that ends with %%EOF
// is judged without a byte after it.
inline constexpr std::size_t MARKER_LOOKAHEAD = 7;

// How many gap bytes may stand between a %%EOF in a broken string and the
// %FDF- that shows the string was broken: exports put a line end or a few
// blank lines there; the fuzz build's small buffers get a smaller reach.
inline constexpr std::size_t RECOVERY_REACH =
    CHANNEL_BUFFER_SIZE / 4 < 4096 ? CHANNEL_BUFFER_SIZE / 4 : 4096;

// A stream's data up to this long is checked against its /Length before
// it is stepped over: the buffer holds it, and the endstream that must
// follow, at once. A longer one is searched for endstream from its start
// on, as a stream without a length is; where endstream comes before the
// length's end, the rest is stepped over and the length checked there.
inline constexpr std::size_t LENGTH_CHECK_ROOM = 32;  // the blanks and endstream after the data
inline constexpr std::size_t STREAM_REACH = CHANNEL_BUFFER_SIZE / 2;

struct FdfSyntax {
  SyntaxPlace place = SyntaxPlace::Code;
  bool seekingFirst = true;  // before the input's first form: any %FDF- begins one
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
  // In a stream: the line end after its keyword, the check of its length,
  // its data, the check of its end, or the search for endstream.
  std::uint8_t streamStage = 0;
  std::uint64_t streamLeft = 0;  // of the data stepped over
  std::uint64_t lengthEnd = 0;   // a long stream's search: where its length ends, if ahead
  bool lengthStepped = false;    // its data was stepped over past an endstream
  std::uint8_t endMatched = 0;   // bytes of "endstream" matched
  std::uint8_t damage = 0;       // FormDamage, of the form under way
  std::uint64_t offset = 0;      // of the next byte in the input
};

struct SyntaxStep {
  std::size_t read = 0;  // bytes of the window taken in
  SyntaxEvent event = SyntaxEvent::None;
  std::uint64_t at = 0;
  // Of a Closing, the form's damage so far; of an Opening, the damage of
  // the form that it ends, whose syntax is then left behind.
  std::uint8_t damage = 0;
};

// Reads `window`, the input from syntax.offset on, up to `limit` bytes or
// the first event, after which it stops: a marker begun before the limit
// is taken whole. `last`: the window holds all that is left of the input.
SyntaxStep readSyntax(FdfSyntax& syntax, std::string_view window, std::size_t limit, bool last);

// The damage of the form under way, were the input to end here: a string
// or stream still open is one left open.
std::uint8_t damageAtEnd(const FdfSyntax& syntax);

// Reads the syntax of `window` from its start, handing each Opening and
// Closing to `onEvent`, which yields false to stop there; yields how many
// bytes were read, and sets `want` to what the next window must hold.
template <typename OnEvent>
std::size_t readEvents(FdfSyntax& syntax, std::string_view window, bool last, std::size_t& want,
                       OnEvent onEvent) {
  want = MARKER_LOOKAHEAD;
  std::size_t done = 0;
  while (done < window.size()) {
    SyntaxStep step = readSyntax(syntax, window.substr(done), window.size() - done, last);
    done += step.read;
    if (step.event == SyntaxEvent::NeedMore) {
      want = static_cast<std::size_t>(step.at);
      break;
    }
    if (step.event != SyntaxEvent::None && !onEvent(step)) break;
  }
  return done;
}

// Whether 64-byte blocks of plain values and dictionaries are read whole
// with the vector unit, where the processor has it; on by default. Off,
// every byte is read one by one: the same events, more slowly.
void useSyntaxBlocks(bool on);

// How many of the bytes are not line ends, spaces, tabs, form feeds or
// code 26, the gap bytes but for byte-order marks: the vector unit counts
// them where the syntax's blocks are read with it.
std::uint64_t countNotGapBytes(std::string_view bytes);

// What the start of an input says it is, when no form is found in it.
enum class InputKind : std::uint8_t {
  Other,
  Utf16,  // forms in UTF-16 text, %FDF- with its NUL bytes, little- or big-endian
  Xfdf,   // the XML form of form data: <?xml, then an <xfdf element
};
inline constexpr std::size_t INPUT_SIGN_LENGTH =
    CHANNEL_BUFFER_SIZE < 128 ? CHANNEL_BUFFER_SIZE : 128;
InputKind kindOfInput(std::string_view start);

}  // namespace fdfcut
