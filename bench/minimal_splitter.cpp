// The practical limit for the cut, to compare fdfcut with: large reads, each
// % found with memchr, each piece written with one write as long as it lies
// in one read (a longer one takes a write per read). The same rule as fdfcut
// (20 bytes, through the next %, 4 more, 0x1A past the end), for inputs
// without 0x1A bytes.
//
//   minimal_splitter INPUT     (pieces go to the current directory)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t CHUNK = 1 << 20;  // measured best with fdfcut's own buffers
std::unique_ptr<char[]> chunk(new char[CHUNK]);
int in = -1;
std::size_t at = 0, held = 0;
bool ended = false;

bool fill() {
  if (at < held) return true;
  if (ended) return false;
  ssize_t got = read(in, chunk.get(), CHUNK);
  at = 0;
  held = got > 0 ? static_cast<std::size_t>(got) : 0;
  ended = got <= 0;
  return held > 0;
}

bool put(int out, const char* from, std::size_t count) {
  return write(out, from, count) == static_cast<ssize_t>(count);
}

// Copies `count` bytes, or up to and including the next % when count is 0;
// 0x1A stands in for bytes past the end. Returns the last byte copied.
char copy(int out, std::size_t count, bool toMark) {
  char last = 0;
  while (toMark || count > 0) {
    if (!fill()) {
      std::string padding(toMark ? 1 : count, '\x1A');
      put(out, padding.data(), padding.size());
      return '\x1A';
    }
    std::size_t span = std::min(held - at, toMark ? held - at : count);
    if (toMark) {
      auto* mark = static_cast<const char*>(std::memchr(chunk.get() + at, '%', span));
      if (mark != nullptr) span = static_cast<std::size_t>(mark - (chunk.get() + at)) + 1;
    }
    if (!put(out, chunk.get() + at, span)) return '\x1A';
    last = chunk[at + span - 1];
    at += span;
    if (toMark && last == '%') return last;
    if (!toMark) count -= span;
  }
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (in = open(argv[1], O_RDONLY)) < 0) return 2;
  // As fdfcut does: a pipe with room for a mebibyte hands over longer reads.
  fcntl(in, F_SETPIPE_SZ, 1 << 20);
  for (unsigned number = 1; fill(); ++number) {
    std::string name = "pdf" + std::to_string(number) + ".fdf";
    int out = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    // Head, scan and tail as one write where the piece lies in one read.
    std::size_t start = at;
    if (held - at >= 20) {
      const char* head = chunk.get() + at;
      const char* mark =
          head[19] == '%' ? head + 19
                          : static_cast<const char*>(std::memchr(head + 20, '%', held - at - 20));
      if (mark != nullptr && static_cast<std::size_t>(mark - head) + 5 <= held - at) {
        std::size_t length = static_cast<std::size_t>(mark - head) + 5;
        if (!put(out, head, length)) return 1;
        at += length;
      }
    }
    if (at == start) {
      char last = copy(out, 20, false);
      if (last != '%' && last != '\x1A') copy(out, 0, true);
      copy(out, 4, false);
    }
    close(out);
  }
  return 0;
}
