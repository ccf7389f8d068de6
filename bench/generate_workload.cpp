// Writes a deterministic benchmark input: FDF documents back to back, each
// with its header and binary comment line inside the first 20 bytes, CR LF
// line ends, no % in the body, and %%EOF followed by CR LF.
//
//   generate_workload small|medium|large|huge|tiny OUTPUT   (- for stdout)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Workload {
  const char* name;
  std::size_t documents;
  std::size_t documentBytes;
};

const Workload WORKLOADS[] = {
    {"small", 20000, 1500},       // many forms: file creation dominates
    {"medium", 2000, 16 * 1024},  // the scan starts to count
    {"large", 8, 32u << 20},      // big spans: system calls count
    {"huge", 32, 32u << 20},      // 1 GiB, to check memory stays flat
    {"tiny", 30, 300},            // a smoke run of the benchmark itself
};

std::uint32_t state = 12345;
char letter() {
  state = state * 1103515245u + 12345u;  // a fixed LCG: the same input every time
  return static_cast<char>('a' + (state >> 16) % 26);
}

std::string document(std::size_t number, std::size_t bytes) {
  std::string text = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj\r\n<< /FDF << /Fields [\r\n";
  const std::string end = "] >> >>\r\nendobj\r\ntrailer\r\n<< /Root 1 0 R >>\r\n%%EOF\r\n";
  for (std::size_t field = 1; text.size() + end.size() < bytes; ++field) {
    std::string line = "<< /T (field";
    line += std::to_string(field);
    line += ") /V (";
    for (int i = 0; i < 40; ++i) line += letter();
    line += ' ';
    line += std::to_string(number);
    line += ") >>\r\n";
    std::size_t room = bytes - end.size() - text.size();
    if (line.size() > room) {
      if (room < 2) break;
      line.assign(room - 2, ' ');  // the last line fills the document to its size
      line += "\r\n";
    }
    text += line;
  }
  return text + end;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate_workload small|medium|large|huge|tiny OUTPUT\n");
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
      std::string text = document(n, workload.documentBytes);
      std::fwrite(text.data(), 1, text.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "generate_workload: no workload named %s\n", argv[1]);
  return 2;
}
