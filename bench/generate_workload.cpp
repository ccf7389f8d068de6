// Writes a deterministic benchmark input: FDF documents back to back, each
// with its header and binary comment line inside the first 20 bytes, CR LF
// line ends, and %%EOF followed by CR LF. The shapes differ in what the
// forms' syntax meets: lines of several lengths, line ends inside values,
// values left open, updates far from their form's %%EOF, bytes between
// forms, and a few made to be hard (tiny forms that each open a string,
// deep nesting, a backslash before every byte).
//
//   generate_workload SHAPE OUTPUT   (- for stdout; SHAPE as in WORKLOADS)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class Body {
  Fields,     // field lines of `line` bytes, no % in the body
  Breaks,     // values with a line end every 40 bytes
  LeftOpen,   // field lines, and one value that never closes
  Update,     // then an update 1 MiB after the form's %%EOF
  Outside,    // then 1 MiB of bytes that no form holds
  OpenTiny,   // a form of a few bytes that opens a string and never closes it
  Nesting,    // parentheses a million deep
  Backslash,  // a value with a backslash before every byte
};

struct Workload {
  const char* name;
  std::size_t documents;
  std::size_t documentBytes;
  Body body = Body::Fields;
  std::size_t line = 72;  // bytes of a field line, its CR LF included
};

const Workload WORKLOADS[] = {
    {"small", 20000, 1500},                          // many forms: file creation dominates
    {"medium", 2000, 16 * 1024},                     // the scan starts to count
    {"large", 8, 32u << 20},                         // big spans: system calls count
    {"huge", 32, 32u << 20},                         // 1 GiB, to check memory stays flat
    {"tiny", 30, 300},                               // a smoke run of the benchmark itself
    {"lines66", 2000, 16 * 1024, Body::Fields, 66},  // blocks crossed by line ends
    {"lines130", 2000, 16 * 1024, Body::Fields, 130},
    {"breaks40", 2000, 16 * 1024, Body::Breaks},
    {"left-open", 20000, 1500, Body::LeftOpen},
    {"updates", 32, 16 * 1024, Body::Update},
    {"outside", 32, 16 * 1024, Body::Outside},
    {"open-tiny", 200000, 0, Body::OpenTiny},
    {"nesting", 1, 0, Body::Nesting},
    {"backslash", 1, 0, Body::Backslash},
};

std::uint32_t state = 12345;
char letter() {
  state = state * 1103515245u + 12345u;  // a fixed LCG: the same input every time
  return static_cast<char>('a' + (state >> 16) % 26);
}

const std::string HEAD = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n";
const std::string END = "] >> >>\r\nendobj\r\ntrailer\r\n<< /Root 1 0 R >>\r\n%%EOF\r\n";

// A field line of `bytes` bytes, CR LF included, or of its own length
// with a line end inside its value every 40 bytes.
std::string fieldLine(std::size_t field, std::size_t number, std::size_t bytes, bool breaks) {
  std::string line = "<< /T (field";
  line.append(std::to_string(field)).append(") /V (");
  std::string tail = " ";
  tail.append(std::to_string(number)).append(") >>\r\n");
  std::size_t letters = bytes > line.size() + tail.size() ? bytes - line.size() - tail.size() : 1;
  for (std::size_t i = 0; i < letters; ++i) {
    if (breaks && i % 40 == 39) {
      line += "\r\n";
      ++i;
      continue;
    }
    line += letter();
  }
  return line.append(tail);
}

// Field lines up to about `bytes`, the first of them perhaps left open.
std::string fields(const Workload& w, std::size_t number, std::size_t bytes) {
  std::string text;
  for (std::size_t field = 1; text.size() + END.size() + w.line < bytes; ++field) {
    std::string line = fieldLine(field, number, w.line, w.body == Body::Breaks);
    if (w.body == Body::LeftOpen && field == 3) line = "<< /T (broken) /V (C:\\dossier\\) >>\r\n";
    text += line;
  }
  return text;
}

std::string document(const Workload& w, std::size_t number) {
  switch (w.body) {
    case Body::OpenTiny:
      return HEAD + "(" + std::to_string(number) + "\r\n%%EOF\r\n";
    case Body::Nesting:
      return HEAD + "1 0 obj << /V " + std::string(1000000, '(') + std::string(1000000, ')') +
             " >>\r\nendobj\r\n%%EOF\r\n";
    case Body::Backslash: {
      std::string value;
      for (int i = 0; i < (8 << 20); ++i) value += i % 2 == 0 ? '\\' : letter();
      return HEAD + "1 0 obj << /V (" + value + ") >>\r\nendobj\r\n%%EOF\r\n";
    }
    default:
      break;
  }
  std::string text = HEAD + "1 0 obj\r\n<< /FDF << /Fields [\r\n" +
                     fields(w, number, w.documentBytes - HEAD.size()) + END;
  if (w.body == Body::Update) {
    // The update's new objects fill a mebibyte before its %%EOF.
    text += "2 0 obj\r\n<< /FDF << /Fields [\r\n" + fields(w, number, 1u << 20) + END;
  } else if (w.body == Body::Outside) {
    for (std::size_t at = 0; at < (1u << 20); at += 64) text += std::string(62, 'x') + "\r\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate_workload SHAPE OUTPUT\n");
    return 2;
  }
  for (const Workload& workload : WORKLOADS) {
    if (std::strcmp(argv[1], workload.name) != 0) continue;
    std::FILE* out = std::strcmp(argv[2], "-") == 0 ? stdout : std::fopen(argv[2], "wb");
    if (out == nullptr) {
      std::perror(argv[2]);
      return 1;
    }
    for (std::size_t n = 1; n <= workload.documents; ++n) {
      std::string text = document(workload, n);
      std::fwrite(text.data(), 1, text.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "generate_workload: no workload named %s\n", argv[1]);
  return 2;
}
