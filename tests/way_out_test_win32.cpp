// The way out that the warnings end with, pasted into cmd, with and
// without delayed expansion (cmd /v:on, as a batch file may have it): it
// runs nothing and expands nothing, and the program it names gets exactly
// --whole-forms and the file's name. A stub in the program's place
// records what it gets.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "conversion/cut_survey.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs `line` in the current folder with cmd and `switches`; yields its
// exit code.
DWORD runInCmd(const std::wstring& switches, const std::string& line) {
  int length =
      MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), length);
  std::wstring command = L"cmd.exe " + switches + L" /c " + wide;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process))
    return 0xFFFFFFFF;
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(WayOutTest, PastedIntoCmdItNamesThatFileAndRunsNothing) {
  const std::string names[] = {
      "FORMS.TXT",
      "mes formulaires.txt",
      "l'export.txt",
      "a^b&c.txt",
      "a&echo CANARY>CANARY.txt",
      "a|echo CANARY>CANARY",
      "(a)<b>.txt",
      "=ls",
      "~root",
      "$(date).txt",
      "-rf.txt",
      "C:\\dossier\\FORMS.TXT",
  };
  ScopedTempDir dir;
  fs::copy_file(utf8Path(FDFCUT_RECORD_ARGUMENTS), "fdfcut.exe");
  for (const wchar_t* switches : {L"/d", L"/d /v:on"}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (std::wstring(switches).find(L"v:on") != std::wstring::npos
                               ? ", with delayed expansion"
                               : ""));
      std::string word = fdfcut::quotedForShell(name, fdfcut::ShellQuoting::Cmd);
      ASSERT_FALSE(word.empty());
      fs::remove("ARGUMENTS");
      EXPECT_EQ(runInCmd(switches, "fdfcut --whole-forms " + word), 0u);
      std::string given = name.starts_with("-") ? "./" + name : name;
      EXPECT_EQ(readFile("ARGUMENTS"), "--whole-forms\n" + given + "\n");
      EXPECT_FALSE(fs::exists("CANARY")) << "the line ran a command";
      EXPECT_FALSE(fs::exists("CANARY.txt")) << "the line ran a command";
    }
  }
  // What cmd cannot be given safely has the rename line instead.
  for (const std::string name : {"a!PATH!.TXT", "%PATH%.txt", "dit \"oui\".txt", "a\rb.txt"})
    EXPECT_EQ(fdfcut::quotedForShell(name, fdfcut::ShellQuoting::Cmd), "") << name;
}

}  // namespace
