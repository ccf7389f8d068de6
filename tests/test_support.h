// Helpers shared by the tests: a scratch directory, whole-file reads and
// writes, and running the built program as a user would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A fresh directory under the system's temporary folder, entered on
// construction and removed, with all it holds, on destruction.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries in a directory, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

// What the reference rule gives as piece N's file name (kept apart from the
// program's own code on purpose).
std::string expectedPieceName(std::size_t number);

struct RunOutcome {
  int status = -1;         // exit status, or 128 + signal number
  std::string transcript;  // every byte written to standard output
};

// Runs the built program in `directory` with `typed` as the whole of its
// standard input (a pipe) and its standard output captured.
RunOutcome runProgram(const std::filesystem::path& directory, const std::string& typed);
