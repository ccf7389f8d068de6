// The way out that the warnings end with, pasted into the shells people
// use: it runs nothing and expands nothing, and the program it names gets
// exactly --whole-forms and the file's name. A stub program in the way
// records what it gets.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/cut_survey.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs `line` with `shell -c` in the current directory, the stub first on
// the PATH; yields the shell's status.
int runInShell(const std::string& shell, const std::string& line, const fs::path& stubs) {
  pid_t child = fork();
  if (child == 0) {
    std::string path = stubs.string() + ":/usr/bin:/bin";
    setenv("PATH", path.c_str(), 1);
    execlp(shell.c_str(), shell.c_str(), "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool hasShell(const std::string& shell) {
  for (const char* folder : {"/usr/bin/", "/bin/"})
    if (access((folder + shell).c_str(), X_OK) == 0) return true;
  return false;
}

TEST(WayOutTest, PastedIntoEachShellItNamesThatFileAndRunsNothing) {
  const std::string names[] = {
      "FORMS.TXT",
      "mes formulaires.txt",
      "l'export.txt",
      "=ls",       // zsh: the path of the command ls
      "=cmd.txt",  // zsh: an error, cmd.txt not found
      "~root",
      "~",
      "$(touch CANARY).txt",
      "`touch CANARY`.txt",
      "a;touch CANARY",
      "a|touch CANARY",
      "a&&touch CANARY",
      "a!PATH!.TXT",
      "*.txt",
      "{a,b}.txt",
      "-rf",
      "%USERNAME%.txt",
      "dit \"oui\".txt",
      "a\\b.txt",
      "d\xC3\xA9j\xC3\xA0.txt",
  };
  ScopedTempDir dir;
  const fs::path stubs = dir.path() / "stubs";
  fs::create_directory(stubs);
  writeFile(stubs / "fdfcut",
            "#!/bin/sh\nfor word; do printf '%s\\n' \"$word\"; done >ARGUMENTS\n");
  fs::permissions(stubs / "fdfcut", fs::perms::owner_all);
  for (const std::string shell : {"bash", "dash", "zsh"}) {
    if (!hasShell(shell)) {
      std::printf("skipped here: %s: not installed (Debian package %s)\n", shell.c_str(),
                  shell.c_str());
      continue;
    }
    for (const std::string& name : names) {
      SCOPED_TRACE(shell + ": " + name);
      std::string word = fdfcut::quotedForShell(name, fdfcut::ShellQuoting::Posix);
      ASSERT_FALSE(word.empty());
      fs::remove("ARGUMENTS");
      EXPECT_EQ(runInShell(shell, "fdfcut --whole-forms " + word, stubs), 0);
      // A leading dash is given as ./-rf, the same file.
      std::string given = name.starts_with("-") ? "./" + name : name;
      EXPECT_EQ(readFile("ARGUMENTS"), "--whole-forms\n" + given + "\n");
      EXPECT_FALSE(fs::exists("CANARY")) << "the line ran a command";
      fs::remove("CANARY");
    }
  }
}

// A control byte in a name would be drawn, not shown: no quoting gives a
// line a person can copy, so the way out is to rename the file.
TEST(WayOutTest, ANameWithAControlByteIsToBeRenamed) {
  for (const std::string name : {"a\rb.txt", "a\nb.txt", "a\x1B[2Jb.txt", "a\tb.txt", "a\x7F"}) {
    EXPECT_EQ(fdfcut::quotedForShell(name, fdfcut::ShellQuoting::Posix), "");
    EXPECT_EQ(fdfcut::quotedForShell(name, fdfcut::ShellQuoting::Cmd), "");
  }
}

}  // namespace
