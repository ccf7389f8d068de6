/*
 * Enters and leaves scratch folders, moves whole files as raw bytes, and holds the parts of a
 * program run that do not depend on the host. ScopedTempDir changes the working directory of the
 * whole process, so relative names given to readFile and writeFile resolve inside it while it
 * lives. The runProgram overload that takes a setup calls feedTyped from a thread and polls
 * showsQuestion to time the break key.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() : previous_(fs::current_path()) {
  std::random_device seed;
  std::mt19937_64 pick(seed());
  for (int tries = 0; path_.empty(); ++tries) {
    if (tries == 100) std::abort();
    fs::path candidate = fs::temp_directory_path() / ("fdfcut-test-" + std::to_string(pick()));
    std::error_code taken;
    // False for a name that exists already, which leaves path_ empty and leads to another number.
    if (fs::create_directory(candidate, taken)) path_ = candidate;
  }
  fs::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  // Leaves the folder before removing it, since some hosts refuse to delete a working directory.
  fs::current_path(previous_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path utf8Path(std::string_view bytes) {
  return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

// A file that does not open reads as empty.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string expectedPieceName(std::size_t number) {
  return "pdf" + std::to_string(number) + ".fdf";
}

void feedTyped(const RunSetup& setup,
               const std::function<std::size_t(const char* from, std::size_t count)>& write) {
  std::size_t chunk = setup.feedChunk == 0 ? setup.typed.size() : setup.feedChunk;
  // Advances by what `write` took, so a short write resumes where it stopped: 10 bytes in chunks
  // of 4 go as 4, 4 and 2.
  for (std::size_t done = 0; done < setup.typed.size();) {
    if (done > 0) std::this_thread::sleep_for(std::chrono::milliseconds(setup.feedPauseMs));
    std::size_t went = write(setup.typed.data() + done, std::min(chunk, setup.typed.size() - done));
    if (went == 0) return;
    done += went;
  }
}

// The CR LF is part of the match, so a question still being written does not count.
bool showsQuestion(const fs::path& transcriptPath) {
  return readFile(transcriptPath).find("(FORMAT 8 LETTRES.TXT) : \r\n") != std::string::npos;
}

RunOutcome runProgram(const fs::path& directory, const std::string& typed) {
  return runProgram(directory, RunSetup{.typed = typed});
}
