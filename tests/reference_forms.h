// The forms' syntax and both cuts' judgement read off their rules plainly,
// byte after byte over the whole input in memory: the reference that the
// program, which reads the input in windows and whole blocks at a time,
// must match. Kept apart from the program's code on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/cut_survey.h"
#include "conversion/fdf_syntax.h"

namespace reference {

// The gap bytes: line ends, blanks, form feeds, code 26, and whole UTF-8
// byte-order marks.
inline bool isBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\f' || byte == '\x1A';
}
inline bool isGap(char byte) { return byte == '\r' || byte == '\n' || isBlank(byte); }
inline bool markAt(const std::string& bytes, std::size_t at, std::size_t limit) {
  return at + 3 <= limit && bytes.compare(at, 3, "\xEF\xBB\xBF") == 0;
}
// Past the gap bytes from `at`, up to `limit`.
inline std::size_t pastGap(const std::string& bytes, std::size_t at, std::size_t limit) {
  while (at < limit) {
    if (markAt(bytes, at, limit))
      at += 3;
    else if (isGap(bytes[at]))
      ++at;
    else
      break;
  }
  return at;
}
inline std::uint64_t nonGapBytes(const std::string& bytes, std::size_t from, std::size_t to) {
  std::uint64_t count = 0;
  for (std::size_t at = from; at < to;) {
    std::size_t past = pastGap(bytes, at, to);
    if (past == at) {
      ++count;
      ++at;
    } else {
      at = past;
    }
  }
  return count;
}

struct Form {
  std::size_t opening = 0;
  std::vector<std::size_t> closings;  // where each %%EOF that the syntax sees begins
  // What the syntax found broken in it (FormDamage), and where: the input's
  // size for a string or stream still open at its end.
  std::vector<std::pair<std::size_t, std::uint8_t>> damage;
  // The damage that its piece has, of what the cut read: what lies past
  // its last %%EOF is outside its piece.
  std::uint8_t damageOfPiece(std::size_t read, std::size_t size) const {
    std::size_t last = std::string::npos;
    for (std::size_t closing : closings)
      if (closing < read) last = closing;
    std::uint8_t bits = 0;
    for (auto [where, what] : damage)
      if ((where < read || read == size) && (last == std::string::npos || where <= last))
        bits |= what;
    return bits;
  }
};

// Reads the syntax as its rules say, a byte at a time.
class Reader {
 public:
  explicit Reader(const std::string& input) : in_(input), n_(input.size()) {}

  std::vector<Form> forms() {
    std::size_t first = in_.find("%FDF-");
    if (first == std::string::npos) return forms_;
    begin(first);
    while (pos_ < n_) step();
    std::uint8_t open = place_ == Place::Literal || place_ == Place::Hex ? fdfcut::VALUE_LEFT_OPEN
                        : place_ != Place::Stream                        ? 0
                        : stepped_                                       ? fdfcut::LENGTH_UNCHECKED
                                                                         : fdfcut::STREAM_LEFT_OPEN;
    if (open != 0) forms_.back().damage.push_back({n_, open});
    return forms_;
  }

 private:
  enum class Place { Code, Comment, Literal, Hex, Stream };
  enum Stage { LINE_END, AFTER_CR, DATA, CHECK, SEARCH };

  static bool white(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
  }
  static bool delimiter(unsigned char c) {
    return std::string_view("()<>[]{}/%").find(static_cast<char>(c)) != std::string_view::npos;
  }
  static bool leading(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == 0x1A || c == 0 || c == 0xEF || c == 0xBB ||
           c == 0xBF || c == 0xFE || c == 0xFF;
  }
  bool at(std::size_t p, const char* text) const { return in_.compare(p, 5, text) == 0; }

  void begin(std::size_t p) {
    forms_.push_back({.opening = p, .closings = {}, .damage = {}});
    pos_ = p + 5;
    place_ = Place::Comment;
    reset();
  }

  void reset() {
    depth_ = 0;
    escaped_ = lineStart_ = lessThan_ = lengthKnown_ = stepped_ = false;
    token_.clear();
    lengthStage_ = 0;
    stage_ = LINE_END;
    matched_ = 0;
    lengthEnd_ = 0;
  }

  void settle() {
    lengthKnown_ = true;
    length_ = lengthNumber_;
    lengthStage_ = 0;
  }

  bool endToken() {
    std::string token = token_;
    token_.clear();
    if (token.size() > 12) {
      if (lengthStage_ >= 2) settle();
      lengthStage_ = 0;
      return false;
    }
    if (token == "stream") return true;
    if (token == "/Length") {
      lengthStage_ = 1;
      lengthKnown_ = false;
      return false;
    }
    bool number = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
    if (lengthStage_ == 1) {
      lengthStage_ = 0;
      if (number) {
        lengthNumber_ = std::stoull(token);
        lengthStage_ = 2;
      }
    } else if (lengthStage_ == 2) {
      if (number)
        lengthStage_ = 3;
      else
        settle();
    } else if (lengthStage_ == 3) {
      if (token == "R")
        lengthStage_ = 0;
      else
        settle();
    }
    return false;
  }

  // Whether endstream follows `length` bytes of data from `p`, within the
  // room that the program looks at.
  bool lengthHolds(std::size_t p, std::uint64_t length) const {
    if (p + length > n_) return false;
    std::size_t q = p + static_cast<std::size_t>(length);
    std::size_t end = std::min(n_, q + fdfcut::LENGTH_CHECK_ROOM);
    while (q < end && white(static_cast<unsigned char>(in_[q]))) ++q;
    return q + 9 <= end && in_.compare(q, 9, "endstream") == 0;
  }

  void beginData() {
    lineStart_ = true;
    matched_ = 0;
    lengthEnd_ = 0;
    stepped_ = false;
    stage_ = SEARCH;
    if (lengthKnown_ && length_ <= fdfcut::STREAM_REACH) {
      if (lengthHolds(pos_, length_)) {
        stage_ = length_ > 0 ? DATA : CHECK;
        left_ = length_;
      }
    } else if (lengthKnown_) {
      lengthEnd_ = pos_ + length_;  // searched, with the length still ahead
    }
    lengthKnown_ = false;
    lengthStage_ = 0;
  }

  // A %%EOF at `p`, at a line's start in a string or stream: whether only
  // gap bytes, then a %FDF- or the input's end, follow it within the reach.
  bool brokenEnd(std::size_t p) const {
    std::size_t q = p + 5;
    while (q < n_ && q - (p + 5) < fdfcut::RECOVERY_REACH &&
           (in_[q] == '\r' || in_[q] == '\n' || leading(static_cast<unsigned char>(in_[q]))))
      ++q;
    if (q - (p + 5) == fdfcut::RECOVERY_REACH) return false;
    return q == n_ || at(q, "%FDF-");
  }

  // A percent sign at a line's start in a string or stream; false when it
  // ended a broken form.
  bool leadingPercent(std::uint8_t damage) {
    if (at(pos_, "%%EOF") && brokenEnd(pos_)) {
      forms_.back().damage.push_back({pos_, damage});
      forms_.back().closings.push_back(pos_);
      pos_ += 5;
      place_ = Place::Code;
      reset();
      return false;
    }
    lineStart_ = false;
    return true;
  }

  void step() {
    unsigned char c = static_cast<unsigned char>(in_[pos_]);
    switch (place_) {
      case Place::Comment:
        if (c == '\r' || c == '\n')
          place_ = Place::Code;
        else
          ++pos_;
        return;
      case Place::Code:
        if (lessThan_) {
          lessThan_ = false;
          if (c == '<') {
            ++pos_;
          } else {
            place_ = Place::Hex;
            lineStart_ = false;
          }
          return;
        }
        if (!white(c) && !delimiter(c)) {
          token_ += static_cast<char>(c);
          ++pos_;
          return;
        }
        if (!token_.empty() && endToken()) {
          place_ = Place::Stream;
          stage_ = LINE_END;
          if (lengthStage_ >= 2) settle();
          return;
        }
        if (c == '%') {
          if (at(pos_, "%FDF-")) return begin(pos_);
          if (at(pos_, "%%EOF")) {
            forms_.back().closings.push_back(pos_);
            pos_ += 5;
            return;
          }
          place_ = Place::Comment;
        } else if (c == '(') {
          place_ = Place::Literal;
          depth_ = 1;
          escaped_ = lineStart_ = false;
        } else if (c == '<') {
          lessThan_ = true;
        } else if (c == '/') {
          token_.assign(1, '/');
        }
        ++pos_;
        return;
      case Place::Literal:
        if (escaped_) {
          escaped_ = false;
          lineStart_ = c == '\r' || c == '\n';
        } else if (c == '\\') {
          escaped_ = true;
          lineStart_ = false;
        } else if (c == '(') {
          ++depth_;
          lineStart_ = false;
        } else if (c == ')') {
          lineStart_ = false;
          if (--depth_ == 0) place_ = Place::Code;
        } else if (c == '\r' || c == '\n') {
          lineStart_ = true;
        } else if (c == '%' && lineStart_) {
          if (!leadingPercent(fdfcut::VALUE_LEFT_OPEN)) return;
        } else if (!leading(c)) {
          lineStart_ = false;
        }
        ++pos_;
        return;
      case Place::Hex:
        if (c == '>') {
          place_ = Place::Code;
        } else if (c == '\r' || c == '\n') {
          lineStart_ = true;
        } else if (c == '%' && lineStart_) {
          if (!leadingPercent(fdfcut::VALUE_LEFT_OPEN)) return;
        } else if (!leading(c)) {
          lineStart_ = false;
        }
        ++pos_;
        return;
      case Place::Stream:
        return streamStep(c);
    }
  }

  void streamStep(unsigned char c) {
    static const std::string END = "endstream";
    switch (stage_) {
      case LINE_END:
        if (c == '\r') {
          stage_ = AFTER_CR;
          ++pos_;
          return;
        }
        if (c == '\n') ++pos_;
        return beginData();
      case AFTER_CR:
        if (c == '\n') ++pos_;
        return beginData();
      case DATA: {
        std::uint64_t step = std::min<std::uint64_t>(left_, n_ - pos_);
        pos_ += step;
        left_ -= step;
        if (left_ == 0) stage_ = CHECK;
        return;
      }
      case CHECK:
        if (matched_ == 0 && white(c)) {
          ++pos_;
          return;
        }
        if (c == static_cast<unsigned char>(END[matched_])) {
          ++pos_;
          if (++matched_ == END.size()) endStream();
          return;
        }
        if (stepped_) forms_.back().damage.push_back({pos_, fdfcut::LENGTH_UNCHECKED});
        stepped_ = false;
        stage_ = SEARCH;
        matched_ = 0;
        lineStart_ = false;
        return;
      case SEARCH:
        if (c == '\r' || c == '\n') {
          lineStart_ = true;
          matched_ = 0;
          ++pos_;
          return;
        }
        if (c == '%' && lineStart_) {
          if (!leadingPercent(fdfcut::STREAM_LEFT_OPEN)) return;
          matched_ = 0;
          ++pos_;
          return;
        }
        if (lineStart_ && !leading(c)) lineStart_ = false;
        // Knuth-Morris-Pratt over "endstream", written out.
        if (c == static_cast<unsigned char>(END[matched_]))
          ++matched_;
        else
          matched_ = (matched_ == 7 && c == 'n') ? 2 : (c == 'e' ? 1 : 0);
        ++pos_;
        if (matched_ < END.size()) return;
        if (lengthEnd_ > pos_) {
          // A long stream's length, still ahead, decides.
          stage_ = DATA;
          left_ = lengthEnd_ - pos_;
          lengthEnd_ = 0;
          stepped_ = true;
          matched_ = 0;
          return;
        }
        endStream();
        return;
    }
  }

  void endStream() {
    place_ = Place::Code;
    stage_ = LINE_END;
    matched_ = 0;
    lengthEnd_ = 0;
    stepped_ = false;
  }

  const std::string& in_;
  std::size_t n_;
  std::vector<Form> forms_;
  std::size_t pos_ = 0;
  Place place_ = Place::Code;
  std::uint32_t depth_ = 0;
  bool escaped_ = false, lineStart_ = false, lessThan_ = false;
  std::string token_;
  int lengthStage_ = 0;
  std::uint64_t lengthNumber_ = 0, length_ = 0, left_ = 0, lengthEnd_ = 0;
  bool lengthKnown_ = false, stepped_ = false;
  Stage stage_ = LINE_END;
  std::size_t matched_ = 0;
};

inline std::vector<Form> formsOf(const std::string& input) { return Reader(input).forms(); }

// The cut by whole forms, straight from its rule.
struct WholeForms {
  std::vector<std::string> pieces;
  std::vector<bool> whole;    // the piece ends with its %%EOF
  std::uint64_t outside = 0;  // bytes in no piece that are not gap bytes
};
inline WholeForms wholeForms(const std::string& input) {
  WholeForms made;
  std::vector<Form> forms = formsOf(input);
  if (forms.empty()) return made;
  made.outside += nonGapBytes(input, 0, forms[0].opening);
  for (std::size_t k = 0; k < forms.size(); ++k) {
    std::size_t start = forms[k].opening;
    std::size_t limit = k + 1 < forms.size() ? forms[k + 1].opening : input.size();
    bool whole =
        !forms[k].closings.empty() && forms[k].damageOfPiece(input.size(), input.size()) == 0;
    std::size_t end = start + 5;
    if (!forms[k].closings.empty()) {
      end = forms[k].closings.back() + 5;
      if (end < limit && input[end] == '\r')
        end += end + 1 < limit && input[end + 1] == '\n' ? 2 : 1;
      else if (end < limit && input[end] == '\n')
        end += 1;
      made.outside += nonGapBytes(input, end, limit);
    } else {
      for (std::size_t at = start + 5; at < limit; ++at)
        if (!isGap(input[at])) end = at + 1;
    }
    made.pieces.push_back(input.substr(start, end - start));
    made.whole.push_back(whole);
  }
  return made;
}

// The kind of each piece of the default cut, the pieces being the input
// cut in that order (the last one padded past its end, perhaps).
inline std::vector<fdfcut::PieceKind> pieceKinds(const std::string& input,
                                                 const std::vector<std::string>& pieces) {
  // The cut may stop at a code 26: what lies past the last piece is never
  // judged, though the syntax may have looked ahead into it.
  std::size_t read = 0;
  for (const std::string& piece : pieces) read = std::min(input.size(), read + piece.size());
  std::vector<Form> forms;
  for (Form form : formsOf(input)) {
    if (form.opening >= read) break;
    std::erase_if(form.closings, [&](std::size_t closing) { return closing >= read; });
    bool damaged = form.damageOfPiece(read, input.size()) != 0;
    form.damage.clear();
    if (damaged) form.damage.push_back({0, 1});
    forms.push_back(form);
  }
  std::vector<fdfcut::PieceKind> kinds;
  std::size_t p = 0;
  for (const std::string& piece : pieces) {
    std::size_t q = std::min(input.size(), p + piece.size());
    std::vector<std::size_t> inside;    // forms that begin in the piece
    std::size_t before = forms.size();  // the form under way at p
    for (std::size_t k = 0; k < forms.size(); ++k) {
      if (forms[k].opening >= p && forms[k].opening < q) inside.push_back(k);
      if (forms[k].opening < p) before = k;
    }
    bool clean = before == forms.size();
    if (!clean) {
      std::size_t lastBefore = std::string::npos;
      for (std::size_t c : forms[before].closings)
        if (c < p) lastBefore = c;
      clean = lastBefore != std::string::npos && lastBefore + 5 <= p;
    }
    bool closings = false;  // of the form under way, in the piece or after it
    if (before != forms.size())
      for (std::size_t c : forms[before].closings) closings = closings || c >= p;
    // After a form without %%EOF, only gap bytes may come before the next.
    if (!clean && !inside.empty())
      clean = pastGap(input, p, forms[inside[0]].opening) == forms[inside[0]].opening;
    fdfcut::PieceKind kind = fdfcut::PieceKind::PartOfAForm;
    if (inside.empty() && (pastGap(piece, 0, piece.size()) == piece.size() || (clean && !closings)))
      kind = fdfcut::PieceKind::NoForm;
    else if (inside.size() == 1 && clean && !forms[inside[0]].closings.empty() &&
             forms[inside[0]].damage.empty() && forms[inside[0]].closings.back() + 5 == q)
      kind = fdfcut::PieceKind::WholeForm;
    kinds.push_back(kind);
    p = q;
  }
  return kinds;
}

}  // namespace reference
