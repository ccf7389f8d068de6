// The FDF syntax, byte by byte where it must be and a span at a time where
// it may: the bytes of a value, a comment or a stream's search for its end
// pass in a loop that only looks for those that end them, the data of a
// stream whose /Length holds is stepped over whole, and plain values and
// dictionaries go 64 bytes at a time. Each place of the syntax has its own
// reader below; readSyntax hands the bytes to the one where they stand.
#include "conversion/fdf_syntax.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "conversion/cut_survey.h"

// The 64-byte blocks of plain values and dictionaries are read with the
// vector unit where the processor has AVX2; this asks the compiler, not
// the operating system, for it. FDFCUT_NO_SYNTAX_BLOCKS leaves them out.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(FDFCUT_NO_SYNTAX_BLOCKS)
#define FDFCUT_SYNTAX_BLOCKS 1
#include <immintrin.h>
#endif

namespace fdfcut {

namespace {

constexpr std::string_view OPENING = "%FDF-";
constexpr std::string_view CLOSING = "%%EOF";
constexpr std::string_view STREAM_END = "endstream";

enum StreamStage : std::uint8_t { LINE_END, AFTER_CR, LENGTH_CHECK, DATA, CHECK, SEARCH };

bool isWhite(unsigned char byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

bool isDelimiter(unsigned char byte) {
  return byte == '(' || byte == ')' || byte == '<' || byte == '>' || byte == '[' || byte == ']' ||
         byte == '{' || byte == '}' || byte == '/' || byte == '%';
}

// Inlined into the vector loop too, which the compiler would not do of
// itself across its target.
[[gnu::always_inline]] inline bool isRegular(unsigned char byte) {
  return !isWhite(byte) && !isDelimiter(byte);
}

bool isLineEnd(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// What may stand between a line's start and a header that a line cut
// would take: blanks, code 26, NULs and the bytes of byte-order marks.
bool isLeading(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\f' || byte == 0x1A || byte == 0 || byte == 0xEF ||
         byte == 0xBB || byte == 0xBF || byte == 0xFE || byte == 0xFF;
}

using StopTable = std::array<bool, 256>;

constexpr StopTable stopsAt(std::string_view bytes) {
  StopTable table{};
  for (char byte : bytes) table[static_cast<unsigned char>(byte)] = true;
  return table;
}

constexpr StopTable LITERAL_STOPS = stopsAt("()\\\r\n");
constexpr StopTable HEX_STOPS = stopsAt(">\r\n");
constexpr StopTable SEARCH_STOPS = stopsAt("e\r\n");

// Past the bytes that the table does not stop at, from `at` up to `limit`.
std::size_t skipTo(const StopTable& stops, const char* data, std::size_t at, std::size_t limit) {
  while (at < limit && !stops[static_cast<unsigned char>(data[at])]) ++at;
  return at;
}

void settleLength(FdfSyntax& syntax) {
  syntax.lengthKnown = true;
  syntax.length = syntax.lengthNumber;
  syntax.lengthStage = 0;
}

// A token in code has ended; yields whether it was the stream keyword.
bool endToken(FdfSyntax& syntax) {
  std::size_t length = syntax.tokenLength;
  syntax.tokenLength = 0;
  if (length > sizeof syntax.token) {
    if (syntax.lengthStage >= 2) settleLength(syntax);
    syntax.lengthStage = 0;
    return false;
  }
  std::string_view token(syntax.token, length);
  if (token == "stream") return true;
  if (token == "/Length") {
    syntax.lengthStage = 1;
    syntax.lengthKnown = false;
    return false;
  }
  bool number =
      std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
  switch (syntax.lengthStage) {
    case 1:
      syntax.lengthStage = 0;
      if (number) {
        syntax.lengthNumber = 0;
        for (char digit : token)
          syntax.lengthNumber = syntax.lengthNumber * 10 + static_cast<unsigned>(digit - '0');
        syntax.lengthStage = 2;
      }
      break;
    case 2:
      if (number)
        syntax.lengthStage = 3;  // perhaps an object number, then R
      else
        settleLength(syntax);
      break;
    case 3:
      if (token == "R")
        syntax.lengthStage = 0;  // held elsewhere: the data is searched for its end
      else
        settleLength(syntax);
      break;
    default:
      break;
  }
  return false;
}

// One more byte of the search for "endstream", `matched` bytes of it
// matched before: only its 'e' at 0 and 6 can begin it again.
std::uint8_t nextMatch(std::uint8_t matched, unsigned char byte) {
  if (byte == static_cast<unsigned char>(STREAM_END[matched])) return matched + 1;
  if (matched == 7 && byte == 'n') return 2;
  return byte == 'e' ? 1 : 0;
}

// The blocks: what 64 bytes hold of the bytes that the syntax of values
// and dictionaries turns on, a bit for each byte.
struct BlockMasks {
  std::uint64_t parentheses;  // ( and )
  std::uint64_t closing;      // )
  std::uint64_t refused;      // \ and %: escapes, comments, markers
  std::uint64_t lessThan;     // <
  std::uint64_t codeRefused;  // m and L, which end "stream" and begin "/Length"
  std::uint64_t lineEnds;     // CR and LF, which in a string may put a %%EOF at a line's start
};

// Where the blocks leave the reading: in a string (all ones) or in code
// (none), and whether a string stands at a line's start.
struct BlockState {
  std::uint64_t inString;
  bool lineStart;
};

// A block of code and literal strings that neither nest nor hold an
// escape, a comment, a hex string or a keyword that matters: what the
// byte-wise reading would make of it, from the parity of its parentheses
// (`parity`, the prefix sum of their bits). Yields whether it could be
// taken, and nothing changed if not. The state is the caller's own
// variable, not the syntax's: each block's start hangs on the last one's
// end, and a round trip through memory would be the longest wait in the
// loop.
[[maybe_unused, gnu::always_inline]] inline bool takeBlock(BlockState& state,
                                                           const BlockMasks& masks,
                                                           std::uint64_t parity,
                                                           const char* block) {
  std::uint64_t inside = parity ^ state.inString;               // in a string after each byte
  std::uint64_t before = (inside << 1) | (state.inString & 1);  // and before it
  std::uint64_t opening = masks.parentheses & ~masks.closing;
  std::uint64_t code = ~(inside | before);
  // Every < in code one of a dictionary's <<.
  std::uint64_t less = masks.lessThan & code;
  std::uint64_t pairs = less & (less >> 1);
  std::uint64_t unpaired = (less ^ (pairs | (pairs << 1))) | (pairs & (pairs << 1));
  if ((masks.refused | (opening & before) | (masks.closing & ~before) | (masks.codeRefused & code) |
       unpaired) != 0)
    return false;
  bool endsInString = (inside >> 63) != 0;
  state.inString = endsInString ? ~std::uint64_t(0) : 0;
  // With no percent sign in the block, a line end in a string tells only
  // whether the string the block ends in stands at a line's start: after
  // its last line end, only leading bytes.
  state.lineStart = false;
  std::uint64_t stringLineEnds = masks.lineEnds & inside & before;
  if (endsInString && stringLineEnds != 0) {
    int lastEnd = 63 - std::countl_zero(stringLineEnds);
    int lastOpening = opening == 0 ? -1 : 63 - std::countl_zero(opening);
    if (lastEnd > lastOpening) {
      state.lineStart = true;
      for (int at = lastEnd + 1; at < 64 && state.lineStart; ++at)
        state.lineStart = isLineEnd(static_cast<unsigned char>(block[at])) ||
                          isLeading(static_cast<unsigned char>(block[at]));
    }
  }
  return true;
}

[[maybe_unused]] bool mayTakeBlocks(const FdfSyntax& syntax) {
  if (syntax.seekingFirst) return false;
  if (syntax.place == SyntaxPlace::Code)
    return syntax.tokenLength == 0 && !syntax.lessThan && syntax.lengthStage == 0;
  return syntax.place == SyntaxPlace::Literal && syntax.depth == 1 && !syntax.escaped &&
         !syntax.lineStart;
}

bool blocksOn = true;

#ifdef FDFCUT_SYNTAX_BLOCKS
// The parity of the parentheses up to each byte of a block, by a
// carry-less product with all ones.
__attribute__((target("pclmul"), always_inline)) inline std::uint64_t parityOf(
    std::uint64_t parentheses) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
      _mm_cvtsi64_si128(static_cast<long long>(parentheses)), _mm_set1_epi8(-1), 0)));
}

// Where the run ends. A token that crosses from one block into the next
// is only bytes in code while both are taken (the keywords that matter
// hold an m or an L, which are refused there), but the run backs up to the
// start of one that reaches its end, so that the byte-wise reading sees
// it whole: once a run, not once a block. The reading is then between two
// tokens, as it was where the run began.
std::size_t leaveBlocks(FdfSyntax& syntax, const BlockState& state, const char* data,
                        std::size_t from, std::size_t at) {
  if (state.inString == 0) {
    while (at > from && isRegular(static_cast<unsigned char>(data[at - 1]))) --at;
    if (at > from && data[at - 1] == '/') --at;
  }
  if (at == from) return at;
  syntax.place = state.inString != 0 ? SyntaxPlace::Literal : SyntaxPlace::Code;
  syntax.depth = state.inString != 0 ? 1 : 0;
  syntax.lineStart = state.lineStart;
  return at;
}

// Takes whole blocks from `at` while they can be taken; yields where it
// stopped. A block that leaves a string at a line's start ends the run:
// whether the line's first bytes begin a %%EOF is the byte-wise reading's
// to see.
__attribute__((target("avx2,pclmul"))) std::size_t takeBlocks(FdfSyntax& syntax, const char* data,
                                                              std::size_t at, std::size_t limit) {
  const __m256i evenMask = _mm256_set1_epi8(static_cast<char>(0xFE));
  const __m256i open = _mm256_set1_epi8('('), close = _mm256_set1_epi8(')');
  const __m256i backslash = _mm256_set1_epi8('\\'), percent = _mm256_set1_epi8('%');
  const __m256i less = _mm256_set1_epi8('<');
  const __m256i em = _mm256_set1_epi8('m'), ell = _mm256_set1_epi8('L');
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  BlockState state{syntax.place == SyntaxPlace::Literal ? ~std::uint64_t(0) : 0, false};
  const std::size_t from = at;
  while (at + 64 <= limit) {
    std::uint64_t bits[6] = {};
    for (int k = 0; k < 2; ++k) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32 * k));
      __m256i found[6] = {
          _mm256_cmpeq_epi8(_mm256_and_si256(v, evenMask), open),
          _mm256_cmpeq_epi8(v, close),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, backslash), _mm256_cmpeq_epi8(v, percent)),
          _mm256_cmpeq_epi8(v, less),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, em), _mm256_cmpeq_epi8(v, ell)),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)),
      };
      for (int m = 0; m < 6; ++m)
        bits[m] |=
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(found[m])))
            << (32 * k);
    }
    BlockMasks masks{bits[0], bits[1], bits[2], bits[3], bits[4], bits[5]};
    if (!takeBlock(state, masks, parityOf(masks.parentheses), data + at)) break;
    at += 64;
    if (state.lineStart) break;
  }
  return leaveBlocks(syntax, state, data, from, at);
}

__attribute__((target("avx2,popcnt"))) std::uint64_t countNotGapInBlocks(const char* data,
                                                                         std::size_t count) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i space = _mm256_set1_epi8(' '), tab = _mm256_set1_epi8('\t');
  const __m256i feed = _mm256_set1_epi8('\f'), sub = _mm256_set1_epi8('\x1A');
  std::uint64_t gaps = 0;
  for (std::size_t at = 0; at + 32 <= count; at += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    __m256i gap = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)),
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, space), _mm256_cmpeq_epi8(v, tab)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v, feed), _mm256_cmpeq_epi8(v, sub))));
    gaps += static_cast<std::uint64_t>(
        __builtin_popcount(static_cast<std::uint32_t>(_mm256_movemask_epi8(gap))));
  }
  return (count & ~std::size_t(31)) - gaps;
}

const bool HAS_AVX2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
#endif

// One call's reading: the window, where it stands in it, and the step it
// stopped at, once it has.
struct Reading {
  FdfSyntax& syntax;
  std::string_view window;
  std::size_t limit;
  bool last;
  std::uint64_t base;  // the input offset of window[0]
  std::size_t i = 0;
  std::size_t plainUntil = 0;  // a block that could not be taken whole is read byte-wise
  std::optional<SyntaxStep> result;

  const char* data() const { return window.data(); }
  unsigned char byte() const { return static_cast<unsigned char>(window[i]); }
  bool at(std::string_view marker) const { return window.substr(i).starts_with(marker); }

  void stop(SyntaxEvent event, std::uint64_t where, std::uint8_t damage = 0) {
    syntax.offset = base + i;
    result = SyntaxStep{.read = i, .event = event, .at = where, .damage = damage};
  }
  // Stops for `count` bytes from here where fewer are at hand and more
  // will come; yields whether it did.
  bool needs(std::size_t count) {
    if (window.size() - i >= count || last) return false;
    stop(SyntaxEvent::NeedMore, count);
    return true;
  }
};

// In code between two tokens, as a form's first byte after its header
// leaves the syntax: no string, stream or token under way. Only where the
// input stands, and the form's damage, carry over.
void resetToCode(FdfSyntax& syntax, std::uint8_t damage) {
  std::uint64_t offset = syntax.offset;
  syntax = FdfSyntax{};
  syntax.seekingFirst = false;
  syntax.damage = damage;
  syntax.offset = offset;
}

// The state of a fresh form, whose header comment has just begun.
void beginForm(Reading& r) {
  std::uint8_t damage = r.syntax.seekingFirst ? 0 : r.syntax.damage;
  resetToCode(r.syntax, 0);
  r.syntax.place = SyntaxPlace::Comment;
  r.i += OPENING.size();
  r.stop(SyntaxEvent::Opening, r.base + r.i - OPENING.size(), damage);
}

void endMarker(Reading& r) {
  r.i += CLOSING.size();
  r.stop(SyntaxEvent::Closing, r.base + r.i - CLOSING.size(), r.syntax.damage);
}

// A %%EOF at a line's start in a string or stream: where only gap bytes,
// then a %FDF- or the input's end, follow it, the form ended here and the
// string or stream was broken, with that damage. Yields whether the
// reading stopped, there or for more bytes.
bool endsBrokenForm(Reading& r, FormDamage damage) {
  const std::size_t size = r.window.size();
  const std::size_t from = r.i + CLOSING.size();
  const std::size_t reach = std::min(size, from + RECOVERY_REACH);
  std::size_t at = from;
  while (at < reach && (isLineEnd(static_cast<unsigned char>(r.window[at])) ||
                        isLeading(static_cast<unsigned char>(r.window[at]))))
    ++at;
  if (at - from == RECOVERY_REACH) return false;
  bool inputEnds = at == size && r.last;
  if (!inputEnds) {
    if (size - at < OPENING.size() && !r.last)
      return r.needs(CLOSING.size() + RECOVERY_REACH + OPENING.size());
    if (!r.window.substr(at).starts_with(OPENING)) return false;
  }
  resetToCode(r.syntax, r.syntax.damage | damage);
  endMarker(r);
  return true;
}

// A percent sign at a line's start in a string or stream, which a broken
// form's %%EOF may begin.
void leadingPercent(Reading& r, FormDamage damage) {
  if (r.needs(CLOSING.size())) return;
  if (r.at(CLOSING) && endsBrokenForm(r, damage)) return;
  r.syntax.lineStart = false;
  ++r.i;
}

// A byte of a string's text other than those that close or nest it: its
// line ends, and the leading bytes after them, tell whether a %%EOF there
// stands at a line's start.
void textByte(Reading& r) {
  unsigned char byte = r.byte();
  if (isLineEnd(byte)) {
    r.syntax.lineStart = true;
  } else if (byte == '%' && r.syntax.lineStart) {
    return leadingPercent(r, VALUE_LEFT_OPEN);
  } else if (!isLeading(byte)) {
    r.syntax.lineStart = false;
  }
  ++r.i;
}

// Before the input's first form: any %FDF- begins one.
void readBeforeFirst(Reading& r) {
  const void* hit = std::memchr(r.data() + r.i, '%', r.limit - r.i);
  if (hit == nullptr) {
    r.i = r.limit;
    return;
  }
  r.i = static_cast<std::size_t>(static_cast<const char*>(hit) - r.data());
  if (r.needs(OPENING.size())) return;
  if (r.at(OPENING)) return beginForm(r);
  ++r.i;
}

void readComment(Reading& r) {
  const char* data = r.data();
  std::size_t at = r.i;
  while (at < r.limit && !isLineEnd(static_cast<unsigned char>(data[at]))) ++at;
  r.i = at;
  if (at < r.limit) r.syntax.place = SyntaxPlace::Code;  // the line end is code's
}

void readCode(Reading& r) {
  FdfSyntax& syntax = r.syntax;
  unsigned char byte = r.byte();
  if (syntax.lessThan) {
    syntax.lessThan = false;
    if (byte == '<') {
      ++r.i;
    } else {
      syntax.place = SyntaxPlace::Hex;
      syntax.lineStart = false;
    }
    return;
  }
  if (isRegular(byte)) {
    if (syntax.tokenLength < sizeof syntax.token) syntax.token[syntax.tokenLength] = r.window[r.i];
    if (syntax.tokenLength <= sizeof syntax.token) ++syntax.tokenLength;
    ++r.i;
    return;
  }
  if (syntax.tokenLength > 0 && endToken(syntax)) {
    // The byte that ended the keyword is the line end that starts the
    // data, or the data's first.
    syntax.place = SyntaxPlace::Stream;
    syntax.streamStage = LINE_END;
    if (syntax.lengthStage >= 2) settleLength(syntax);
    return;
  }
  if (byte == '%') {
    if (r.needs(OPENING.size())) return;
    if (r.at(OPENING)) return beginForm(r);
    // The marker is taken as a word of its own, not as a comment that
    // runs to the line end: forms joined without one still part.
    if (r.at(CLOSING)) return endMarker(r);
    syntax.place = SyntaxPlace::Comment;
  } else if (byte == '(') {
    syntax.place = SyntaxPlace::Literal;
    syntax.depth = 1;
    syntax.escaped = false;
    syntax.lineStart = false;
  } else if (byte == '<') {
    syntax.lessThan = true;
  } else if (byte == '/') {
    syntax.token[0] = '/';
    syntax.tokenLength = 1;
  }
  ++r.i;
}

void readLiteral(Reading& r) {
  FdfSyntax& syntax = r.syntax;
  if (!syntax.escaped && !syntax.lineStart) {
    r.i = skipTo(LITERAL_STOPS, r.data(), r.i, r.limit);
    if (r.i == r.limit) return;
  }
  unsigned char byte = r.byte();
  if (syntax.escaped) {
    syntax.escaped = false;
    syntax.lineStart = isLineEnd(byte);
  } else if (byte == '\\') {
    syntax.escaped = true;
    syntax.lineStart = false;
  } else if (byte == '(') {
    ++syntax.depth;
    syntax.lineStart = false;
  } else if (byte == ')') {
    syntax.lineStart = false;
    if (--syntax.depth == 0) syntax.place = SyntaxPlace::Code;
  } else {
    return textByte(r);
  }
  ++r.i;
}

void readHex(Reading& r) {
  if (!r.syntax.lineStart) {
    r.i = skipTo(HEX_STOPS, r.data(), r.i, r.limit);
    if (r.i == r.limit) return;
  }
  if (r.byte() != '>') return textByte(r);
  r.syntax.place = SyntaxPlace::Code;
  ++r.i;
}

void endStream(FdfSyntax& syntax) {
  syntax.place = SyntaxPlace::Code;
  syntax.streamStage = LINE_END;
  syntax.endMatched = 0;
  syntax.lengthEnd = 0;
  syntax.lengthStepped = false;
}

// Where the data begins, right after the line end that follows the
// keyword: a length to check, or none, and the search for endstream.
void beginData(Reading& r) {
  // The fields of a stream's end stand as endStream or a fresh form left
  // them.
  FdfSyntax& syntax = r.syntax;
  syntax.lineStart = true;
  if (!syntax.lengthKnown) {
    syntax.streamStage = SEARCH;
  } else if (syntax.length <= STREAM_REACH) {
    syntax.streamStage = LENGTH_CHECK;
  } else {
    syntax.streamStage = SEARCH;
    syntax.lengthEnd = r.base + r.i + syntax.length;
  }
  syntax.lengthKnown = false;
  syntax.lengthStage = 0;
}

// A length that the buffer can hold, with what follows: it counts only
// where endstream follows the data it gives; else the data runs to the
// first endstream after its start.
void checkLength(Reading& r) {
  FdfSyntax& syntax = r.syntax;
  auto length = static_cast<std::size_t>(syntax.length);
  if (r.needs(length + LENGTH_CHECK_ROOM)) return;
  bool holds = false;
  if (length <= r.window.size() - r.i) {
    std::size_t end = std::min(r.window.size(), r.i + length + LENGTH_CHECK_ROOM);
    std::size_t at = r.i + length;
    while (at < end && isWhite(static_cast<unsigned char>(r.window[at]))) ++at;
    holds = r.window.substr(at, end - at).starts_with(STREAM_END);
  }
  syntax.streamStage = holds ? (length > 0 ? DATA : CHECK) : SEARCH;
  syntax.streamLeft = length;
}

void searchStreamEnd(Reading& r) {
  FdfSyntax& syntax = r.syntax;
  if (syntax.endMatched == 0 && !syntax.lineStart) {
    r.i = skipTo(SEARCH_STOPS, r.data(), r.i, r.limit);
    if (r.i == r.limit) return;
  }
  unsigned char byte = r.byte();
  if (isLineEnd(byte)) {
    syntax.lineStart = true;
    syntax.endMatched = 0;
    ++r.i;
    return;
  }
  if (byte == '%' && syntax.lineStart) {
    std::size_t before = r.i;
    leadingPercent(r, STREAM_LEFT_OPEN);
    if (r.result || r.i == before) return;
    syntax.endMatched = 0;  // the percent sign was data
    return;
  }
  if (syntax.lineStart && !isLeading(byte)) syntax.lineStart = false;
  syntax.endMatched = nextMatch(syntax.endMatched, byte);
  ++r.i;
  if (syntax.endMatched < STREAM_END.size()) return;
  std::uint64_t now = r.base + r.i;
  if (syntax.lengthEnd > now) {
    // A long stream's data may hold the word: its length, still ahead,
    // decides, at the cost of what it steps over unread.
    syntax.streamStage = DATA;
    syntax.streamLeft = syntax.lengthEnd - now;
    syntax.lengthEnd = 0;
    syntax.lengthStepped = true;
    syntax.endMatched = 0;
    return;
  }
  endStream(syntax);
}

void readStream(Reading& r) {
  FdfSyntax& syntax = r.syntax;
  unsigned char byte = r.byte();
  switch (syntax.streamStage) {
    case LINE_END:
      if (byte == '\r') {
        syntax.streamStage = AFTER_CR;
        ++r.i;
        return;
      }
      if (byte == '\n') ++r.i;
      return beginData(r);
    case AFTER_CR:
      if (byte == '\n') ++r.i;
      return beginData(r);
    case LENGTH_CHECK:
      return checkLength(r);
    case DATA: {
      std::uint64_t step = std::min<std::uint64_t>(syntax.streamLeft, r.limit - r.i);
      r.i += static_cast<std::size_t>(step);
      syntax.streamLeft -= step;
      if (syntax.streamLeft == 0) syntax.streamStage = CHECK;
      return;
    }
    case CHECK:
      if (syntax.endMatched == 0 && isWhite(byte)) {
        ++r.i;
      } else if (byte == static_cast<unsigned char>(STREAM_END[syntax.endMatched])) {
        ++r.i;
        if (++syntax.endMatched == STREAM_END.size()) endStream(syntax);
      } else {
        // The length does not hold: the data ends at the next endstream.
        // Where it stepped over an endstream, the bytes since are lost to
        // the syntax: the form is named.
        if (syntax.lengthStepped) syntax.damage |= LENGTH_UNCHECKED;
        syntax.lengthStepped = false;
        syntax.streamStage = SEARCH;
        syntax.endMatched = 0;
        syntax.lineStart = false;
      }
      return;
    default:
      return searchStreamEnd(r);
  }
}

}  // namespace

SyntaxStep readSyntax(FdfSyntax& syntax, std::string_view window, std::size_t limit, bool last) {
  Reading r{.syntax = syntax,
            .window = window,
            .limit = std::min(limit, window.size()),
            .last = last,
            .base = syntax.offset,
            .i = 0,
            .plainUntil = 0,
            .result = std::nullopt};
  while (r.i < r.limit && !r.result) {
    if (syntax.seekingFirst) {
      readBeforeFirst(r);
      continue;
    }
#ifdef FDFCUT_SYNTAX_BLOCKS
    if (blocksOn && HAS_AVX2 && r.i >= r.plainUntil && r.i + 64 <= r.limit &&
        mayTakeBlocks(syntax)) {
      std::size_t past = takeBlocks(syntax, r.data(), r.i, r.limit);
      if (past > r.i) {
        r.i = past;
        continue;
      }
      r.plainUntil = r.i + 64;
    }
#endif
    switch (syntax.place) {
      case SyntaxPlace::Comment:
        readComment(r);
        break;
      case SyntaxPlace::Code:
        readCode(r);
        break;
      case SyntaxPlace::Literal:
        readLiteral(r);
        break;
      case SyntaxPlace::Hex:
        readHex(r);
        break;
      case SyntaxPlace::Stream:
        readStream(r);
        break;
    }
  }
  if (r.result) return *r.result;
  r.stop(SyntaxEvent::None, 0);
  return *r.result;
}

std::uint8_t damageAtEnd(const FdfSyntax& syntax) {
  switch (syntax.place) {
    case SyntaxPlace::Literal:
    case SyntaxPlace::Hex:
      return syntax.damage | VALUE_LEFT_OPEN;
    case SyntaxPlace::Stream:
      return syntax.damage | (syntax.lengthStepped ? LENGTH_UNCHECKED : STREAM_LEFT_OPEN);
    default:
      return syntax.damage;
  }
}

void useSyntaxBlocks(bool on) { blocksOn = on; }

std::uint64_t countNotGapBytes(std::string_view bytes) {
  std::size_t from = 0;
  std::uint64_t count = 0;
#ifdef FDFCUT_SYNTAX_BLOCKS
  if (blocksOn && HAS_AVX2) {
    from = bytes.size() & ~std::size_t(31);
    count = countNotGapInBlocks(bytes.data(), bytes.size());
  }
#endif
  for (char byte : bytes.substr(from)) count += isGapByte(byte) ? 0 : 1;
  return count;
}

InputKind kindOfInput(std::string_view start) {
  constexpr std::string_view LITTLE("%\0F\0D\0F\0-\0", 10);
  constexpr std::string_view BIG("\0%\0F\0D\0F\0-", 10);
  if (start.find(LITTLE) != std::string_view::npos || start.find(BIG) != std::string_view::npos)
    return InputKind::Utf16;
  std::size_t at = start.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < start.size() && isWhite(static_cast<unsigned char>(start[at]))) ++at;
  if (start.substr(at).starts_with("<?xml") && start.find("<xfdf") != std::string_view::npos)
    return InputKind::Xfdf;
  return InputKind::Other;
}

}  // namespace fdfcut
