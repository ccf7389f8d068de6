// The FDF syntax, byte by byte where it must be and a span at a time where
// it may: the bytes of a value, a comment or a stream's search for its end
// pass in a loop that only looks for those that end them, and the data of
// a stream with a direct /Length is stepped over whole.
#include "conversion/fdf_syntax.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// The 64-byte blocks of plain values and dictionaries are read with the
// vector unit where the processor has AVX2; this asks the compiler, not
// the operating system, for it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FDFCUT_SYNTAX_BLOCKS 1
#include <immintrin.h>
#endif

namespace fdfcut {

namespace {

constexpr std::string_view OPENING = "%FDF-";
constexpr std::string_view CLOSING = "%%EOF";
constexpr std::string_view STREAM_END = "endstream";

enum StreamStage : std::uint8_t { LINE_END, AFTER_CR, DATA, CHECK, SEARCH };

bool isWhite(unsigned char byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

bool isDelimiter(unsigned char byte) {
  return byte == '(' || byte == ')' || byte == '<' || byte == '>' || byte == '[' || byte == ']' ||
         byte == '{' || byte == '}' || byte == '/' || byte == '%';
}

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

// The state of a fresh form, whose header comment has just begun.
void beginForm(FdfSyntax& syntax) {
  std::uint64_t confirmedUntil = syntax.confirmedUntil;
  std::uint64_t offset = syntax.offset;
  syntax = FdfSyntax{};
  syntax.seekingFirst = false;
  syntax.place = SyntaxPlace::Comment;
  syntax.confirmedUntil = confirmedUntil;
  syntax.offset = offset;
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
        for (char digit : token) syntax.lengthNumber = syntax.lengthNumber * 10 + (digit - '0');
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

void beginData(FdfSyntax& syntax) {
  syntax.lineStart = true;
  syntax.endMatched = 0;
  if (syntax.lengthKnown) {
    syntax.streamStage = syntax.length > 0 ? DATA : CHECK;
    syntax.streamLeft = syntax.length;
  } else {
    syntax.streamStage = SEARCH;
  }
  syntax.lengthKnown = false;
  syntax.lengthStage = 0;
}

void endStream(FdfSyntax& syntax) {
  syntax.place = SyntaxPlace::Code;
  syntax.streamStage = LINE_END;
  syntax.endMatched = 0;
}

// One more byte of the search for "endstream", `matched` bytes of it
// matched before: only its 'e' at 0 and 6 can begin it again.
std::uint8_t nextMatch(std::uint8_t matched, unsigned char byte) {
  if (byte == static_cast<unsigned char>(STREAM_END[matched])) return matched + 1;
  if (matched == 7 && byte == 'n') return 2;
  return byte == 'e' ? 1 : 0;
}

bool isRegular(unsigned char byte) { return !isWhite(byte) && !isDelimiter(byte); }

// Where the bytes of a form past its budget stand: read as lines.
void readAsLines(FdfSyntax& syntax) {
  syntax.place = SyntaxPlace::Lines;
  syntax.lineTail = true;  // a header right at the switch still begins a form
}

// Whether, after window[from, to), only leading bytes have come since a
// line end or a %%EOF: `before` says it of the bytes before `from`.
bool leadingAfter(std::string_view window, std::size_t from, std::size_t to, bool before) {
  for (std::size_t at = to; at > from; --at) {
    auto byte = static_cast<unsigned char>(window[at - 1]);
    if (byte == '\r' || byte == '\n') return true;
    if (!isLeading(byte)) return false;
  }
  return before;
}

// What 64 bytes hold of the bytes that the syntax of values and
// dictionaries turns on, a bit for each byte.
struct BlockMasks {
  std::uint64_t parentheses;  // ( and )
  std::uint64_t closing;      // )
  std::uint64_t refused;      // \ and %: escapes, comments, markers
  std::uint64_t lessThan;     // <
  std::uint64_t codeRefused;  // m and L, which end "stream" and begin "/Length"
  std::uint64_t lineEnds;     // CR and LF
};

std::uint64_t prefixXor(std::uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// A block of code and literal strings that neither nest nor hold an
// escape, a comment, a hex string, a keyword that matters or a line end
// inside a string: what the byte-wise reading would make of it, from the
// parity of its parentheses. False, and nothing changed, for any other.
bool takeBlock(FdfSyntax& syntax, const BlockMasks& masks, unsigned char last) {
  if (masks.refused != 0) return false;
  std::uint64_t carry = syntax.place == SyntaxPlace::Literal ? 1 : 0;
  std::uint64_t inside = prefixXor(masks.parentheses) ^ (carry != 0 ? ~std::uint64_t(0) : 0);
  std::uint64_t before = (inside << 1) | carry;  // in a string before each byte
  std::uint64_t opening = masks.parentheses & ~masks.closing;
  if ((opening & before) != 0 || (masks.closing & ~before) != 0) return false;
  std::uint64_t code = ~(inside | before);
  if ((masks.codeRefused & code) != 0 || (masks.lineEnds & inside & before) != 0) return false;
  // Every < in code one of a dictionary's <<.
  std::uint64_t less = masks.lessThan & code;
  std::uint64_t pairs = less & (less >> 1);
  if (less != (pairs | (pairs << 1)) || (pairs & (pairs << 1)) != 0) return false;
  bool endsInString = (inside >> 63) != 0;
  // A token, or a name begun by its slash, goes on past the block.
  if (!endsInString && (isRegular(last) || last == '/')) return false;
  syntax.place = endsInString ? SyntaxPlace::Literal : SyntaxPlace::Code;
  syntax.depth = endsInString ? 1 : 0;
  if (opening != 0) syntax.lineStart = false;  // as each string's beginning sets it
  return true;
}

bool mayTakeBlocks(const FdfSyntax& syntax) {
  if (syntax.probing || syntax.seekingFirst) return false;
  if (syntax.place == SyntaxPlace::Code)
    return syntax.tokenLength == 0 && !syntax.lessThan && syntax.lengthStage == 0;
  return syntax.place == SyntaxPlace::Literal && syntax.depth == 1 && !syntax.escaped &&
         !syntax.lineStart;
}

#ifdef FDFCUT_SYNTAX_BLOCKS
// Takes whole blocks from `at` while they can be taken; yields where it
// stopped.
__attribute__((target("avx2"))) std::size_t takeBlocks(FdfSyntax& syntax, const char* data,
                                                       std::size_t at, std::size_t limit) {
  const __m256i evenMask = _mm256_set1_epi8(static_cast<char>(0xFE));
  const __m256i open = _mm256_set1_epi8('('), close = _mm256_set1_epi8(')');
  const __m256i backslash = _mm256_set1_epi8('\\'), percent = _mm256_set1_epi8('%');
  const __m256i less = _mm256_set1_epi8('<');
  const __m256i em = _mm256_set1_epi8('m'), ell = _mm256_set1_epi8('L');
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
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
    if (!takeBlock(syntax, masks, static_cast<unsigned char>(data[at + 63]))) break;
    at += 64;
  }
  return at;
}

const bool HAS_AVX2 = __builtin_cpu_supports("avx2");
#endif

bool inStringOrStream(SyntaxPlace place) {
  return place == SyntaxPlace::Literal || place == SyntaxPlace::Hex || place == SyntaxPlace::Stream;
}

}  // namespace

SyntaxStep readSyntax(FdfSyntax& syntax, std::string_view window, std::size_t limit, bool last) {
  const char* data = window.data();
  const std::size_t size = window.size();
  limit = std::min(limit, size);
  const std::uint64_t base = syntax.offset;
  std::size_t i = 0;
  std::size_t skipped = 0;     // stream data stepped over, which costs nothing
  std::size_t plainUntil = 0;  // a block that could not be taken whole is read byte-wise
  auto stop = [&](SyntaxEvent event, std::uint64_t at) {
    if (event != SyntaxEvent::Opening && syntax.place != SyntaxPlace::Lines)
      syntax.budgetLeft -= std::min<std::uint64_t>(syntax.budgetLeft, i - skipped);
    syntax.offset = base + i;
    return SyntaxStep{.read = i, .event = event, .at = at};
  };
  // A form begins at window[i], its %FDF- read whole.
  auto opening = [&] {
    beginForm(syntax);
    i += OPENING.size();
    return stop(SyntaxEvent::Opening, base + i - OPENING.size());
  };
  // A %FDF- at a line's start inside a string or stream: the string holds
  // it if it closes within the horizon; else the syntax cannot be followed
  // and the header begins a form. Yields whether it was taken as a byte
  // of the string.
  auto holdsHeader = [&](SyntaxStep& step) {
    if (syntax.probing || base + i < syntax.confirmedUntil) return true;
    std::size_t room = std::min(size - i, SYNTAX_HORIZON);
    FdfSyntax probe = syntax;
    probe.probing = true;
    probe.budgetLeft = std::numeric_limits<std::uint64_t>::max();
    probe.offset = base + i;
    SyntaxStep ahead = readSyntax(probe, window.substr(i, room), room, true);
    if (!inStringOrStream(probe.place)) {
      syntax.confirmedUntil = base + i + ahead.read;
      return true;
    }
    if (room < SYNTAX_HORIZON && !last) {
      step = stop(SyntaxEvent::NeedMore, SYNTAX_HORIZON);
      return false;
    }
    step = opening();
    return false;
  };
  // A percent sign at a line's start in a string or stream; yields whether
  // the reading goes on.
  auto atLeadingPercent = [&](SyntaxStep& step) {
    if (i + OPENING.size() > size && !last) {
      step = stop(SyntaxEvent::NeedMore, OPENING.size());
      return false;
    }
    if (window.substr(i).starts_with(OPENING) && !holdsHeader(step)) return false;
    syntax.lineStart = false;
    return true;
  };

  // A byte of a string's text: its line ends, and the leading bytes after
  // them, tell whether a header there stands at a line's start. False where
  // the reading stops at `step`.
  auto textByte = [&](unsigned char byte, SyntaxStep& step) {
    if (byte == '\r' || byte == '\n') {
      syntax.lineStart = true;
    } else if (byte == '%') {
      if (!atLeadingPercent(step)) return false;
    } else if (!isLeading(byte)) {
      syntax.lineStart = false;
    }
    ++i;
    return true;
  };

  while (i < limit) {
    if (syntax.probing && !inStringOrStream(syntax.place)) break;
    if (syntax.place == SyntaxPlace::Lines) {
      const void* hit = std::memchr(data + i, '%', limit - i);
      std::size_t end =
          hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : limit;
      syntax.lineTail = leadingAfter(window, i, end, syntax.lineTail);
      i = end;
      if (hit == nullptr) break;
      if (i + OPENING.size() > size && !last) return stop(SyntaxEvent::NeedMore, OPENING.size());
      std::string_view rest = window.substr(i);
      if (rest.starts_with(CLOSING)) {
        i += CLOSING.size();
        syntax.lineTail = true;
        return stop(SyntaxEvent::Closing, base + i - CLOSING.size());
      }
      if (rest.starts_with(OPENING) && syntax.lineTail) {
        return opening();
      }
      syntax.lineTail = false;
      ++i;
      continue;
    }
    if (!syntax.seekingFirst && !syntax.probing && i - skipped >= syntax.budgetLeft) {
      syntax.budgetLeft = 0;
      readAsLines(syntax);
      skipped = i;
      continue;
    }
#ifdef FDFCUT_SYNTAX_BLOCKS
    if (HAS_AVX2 && i >= plainUntil && i + 64 <= limit && mayTakeBlocks(syntax) &&
        syntax.budgetLeft - (i - skipped) >= 64) {
      std::size_t room = static_cast<std::size_t>(
          std::min<std::uint64_t>(limit - i, (syntax.budgetLeft - (i - skipped)) & ~63ull));
      std::size_t past = takeBlocks(syntax, data, i, i + room);
      if (past > i) {
        syntax.tokenLength = 0;
        i = past;
        continue;
      }
      plainUntil = i + 64;
    }
#endif
    if (syntax.seekingFirst) {
      const void* hit = std::memchr(data + i, '%', limit - i);
      if (hit == nullptr) {
        i = limit;
        break;
      }
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (i + OPENING.size() > size && !last) return stop(SyntaxEvent::NeedMore, OPENING.size());
      if (window.substr(i).starts_with(OPENING)) {
        return opening();
      }
      ++i;
      continue;
    }
    auto byte = static_cast<unsigned char>(data[i]);
    // Runs of bytes stop where the budget does, wherever the window ends.
    std::size_t runLimit = syntax.probing ? limit
                                          : static_cast<std::size_t>(std::min<std::uint64_t>(
                                                limit, i + (syntax.budgetLeft - (i - skipped))));
    switch (syntax.place) {
      case SyntaxPlace::Comment: {
        const char* end = data + i;
        while (end < data + runLimit && *end != '\r' && *end != '\n') ++end;
        i = static_cast<std::size_t>(end - data);
        if (i < runLimit) syntax.place = SyntaxPlace::Code;  // the line end is code's
        break;
      }
      case SyntaxPlace::Code: {
        if (syntax.lessThan) {
          syntax.lessThan = false;
          if (byte == '<') {
            ++i;
          } else {
            syntax.place = SyntaxPlace::Hex;
            syntax.lineStart = false;
          }
          break;
        }
        if (!isWhite(byte) && !isDelimiter(byte)) {
          if (syntax.tokenLength < sizeof syntax.token) syntax.token[syntax.tokenLength] = data[i];
          if (syntax.tokenLength <= sizeof syntax.token) ++syntax.tokenLength;
          ++i;
          break;
        }
        if (syntax.tokenLength > 0 && endToken(syntax)) {
          // The byte that ended the keyword is the line end that starts
          // the data, or the data's first.
          syntax.place = SyntaxPlace::Stream;
          syntax.streamStage = LINE_END;
          if (syntax.lengthStage >= 2) settleLength(syntax);
          break;
        }
        if (byte == '%') {
          if (i + OPENING.size() > size && !last)
            return stop(SyntaxEvent::NeedMore, OPENING.size());
          std::string_view rest = window.substr(i);
          if (rest.starts_with(OPENING)) {
            return opening();
          }
          // The marker is taken as a word of its own, not as a comment that
          // runs to the line end: forms joined without one still part.
          if (rest.starts_with(CLOSING)) {
            i += CLOSING.size();
            return stop(SyntaxEvent::Closing, base + i - CLOSING.size());
          }
          syntax.place = SyntaxPlace::Comment;
          ++i;
        } else if (byte == '(') {
          syntax.place = SyntaxPlace::Literal;
          syntax.depth = 1;
          syntax.escaped = false;
          syntax.lineStart = false;
          ++i;
        } else if (byte == '<') {
          syntax.lessThan = true;
          ++i;
        } else if (byte == '/') {
          syntax.token[0] = '/';
          syntax.tokenLength = 1;
          ++i;
        } else {
          ++i;
        }
        break;
      }
      case SyntaxPlace::Literal: {
        if (!syntax.escaped && !syntax.lineStart) {
          i = skipTo(LITERAL_STOPS, data, i, runLimit);
          if (i == runLimit) break;
          byte = static_cast<unsigned char>(data[i]);
        }
        if (syntax.escaped) {
          syntax.escaped = false;
          syntax.lineStart = byte == '\r' || byte == '\n';
          ++i;
        } else if (byte == '\\') {
          syntax.escaped = true;
          syntax.lineStart = false;
          ++i;
        } else if (byte == '(') {
          ++syntax.depth;
          syntax.lineStart = false;
          ++i;
        } else if (byte == ')') {
          syntax.lineStart = false;
          ++i;
          if (--syntax.depth == 0) syntax.place = SyntaxPlace::Code;
        } else if (SyntaxStep step; !textByte(byte, step)) {
          return step;
        }
        break;
      }
      case SyntaxPlace::Hex: {
        if (!syntax.lineStart) {
          i = skipTo(HEX_STOPS, data, i, runLimit);
          if (i == runLimit) break;
          byte = static_cast<unsigned char>(data[i]);
        }
        if (byte == '>') {
          syntax.place = SyntaxPlace::Code;
          ++i;
        } else if (SyntaxStep step; !textByte(byte, step)) {
          return step;
        }
        break;
      }
      case SyntaxPlace::Lines:
        break;  // read above
      case SyntaxPlace::Stream: {
        switch (syntax.streamStage) {
          case LINE_END:
            if (byte == '\r') {
              syntax.streamStage = AFTER_CR;
              ++i;
              break;
            }
            if (byte == '\n') ++i;
            beginData(syntax);
            break;
          case AFTER_CR:
            if (byte == '\n') ++i;
            beginData(syntax);
            break;
          case DATA: {
            std::uint64_t step = std::min<std::uint64_t>(syntax.streamLeft, limit - i);
            i += static_cast<std::size_t>(step);
            skipped += static_cast<std::size_t>(step);
            syntax.streamLeft -= step;
            if (syntax.streamLeft == 0) syntax.streamStage = CHECK;
            break;
          }
          case CHECK:
            if (syntax.endMatched == 0 && isWhite(byte)) {
              ++i;
            } else if (byte == static_cast<unsigned char>(STREAM_END[syntax.endMatched])) {
              ++i;
              if (++syntax.endMatched == STREAM_END.size()) endStream(syntax);
            } else {
              // The length does not hold: the data ends at the next endstream.
              syntax.streamStage = SEARCH;
              syntax.endMatched = 0;
              syntax.lineStart = false;
            }
            break;
          default:  // SEARCH
            if (syntax.endMatched == 0 && !syntax.lineStart) {
              i = skipTo(SEARCH_STOPS, data, i, runLimit);
              if (i == runLimit) break;
              byte = static_cast<unsigned char>(data[i]);
            }
            if (byte == '\r' || byte == '\n') {
              syntax.lineStart = true;
              syntax.endMatched = 0;
              ++i;
              break;
            }
            if (byte == '%' && syntax.lineStart) {
              SyntaxStep step;
              if (!atLeadingPercent(step)) return step;
            } else if (syntax.lineStart && !isLeading(byte)) {
              syntax.lineStart = false;
            }
            syntax.endMatched = nextMatch(syntax.endMatched, byte);
            ++i;
            if (syntax.endMatched == STREAM_END.size()) endStream(syntax);
            break;
        }
        break;
      }
    }
  }
  return stop(SyntaxEvent::None, 0);
}

bool looksLikeUtf16(std::string_view start) {
  constexpr std::string_view LITTLE("%\0F\0D\0F\0-\0", 10);
  constexpr std::string_view BIG("\0%\0F\0D\0F\0-", 10);
  if (start.starts_with("\xFF\xFE")) return start.substr(2).starts_with(LITTLE);
  if (start.starts_with("\xFE\xFF")) return start.substr(2).starts_with(BIG);
  return start.starts_with(LITTLE) || start.starts_with(BIG);
}

}  // namespace fdfcut
