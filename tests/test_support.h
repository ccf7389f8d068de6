// Helpers shared by the tests: a scratch directory, whole-file reads and
// writes, and running the built program as a user would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The screen as the user must see it, spelled out here rather than taken
// from the program, so that a typo in the program's texts fails.
inline const std::string QUESTION_SCREEN =
    "                  BONJOUR,\r\n"
    "\r\n"
    "\r\n"
    "POUR CONVERTIR LE FICHIER TXT EN PLUSIEURS FDF \r\n"
    "EXECUTER LE PRESENT PROGRAMME DANS LE MEME REPERTOIRE OU DOSSIER QUE LE\r\n"
    "FICHIER A CONVERTIR. OK ! ALORS OUBLIEZ LA SAISIE FASTIDIEUSE !!\r\n"
    "\r\n"
    "\r\n"
    "DONNEZ-MOI LE NOM DU FICHIER A COUPER (FORMAT 8 LETTRES.TXT) : \r\n";
inline const std::string WELCOME = QUESTION_SCREEN + "NOM DE FICHIER(S) EN SORTIE : pdfxx.fdf \r\n";
inline const std::string CLOSING = "VOILA. IL N Y A PLUS QU A IMPRIMER LES FICHIERS\r\n";
inline const std::string NOT_FOUND =
    "FICHIER NON TROUVE. IL DOIT SE TROUVER DANS LE MEME REPERTOIRE QUE LE CONVERTISSEUR !\r\n";
// The failure report: three digits, the location, a full stop, CR LF.
inline const char* const REPORT_PATTERN =
    "Runtime error ([0-9]{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n";

// A small filled-in form as an export writes it: CR LF line ends and a
// binary comment line inside the first 20 bytes.
inline std::string document(const std::string& value) {
  return "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(" + value +
         ")>>]>>>>\r\nendobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF";
}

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

// The path whose UTF-8 is `bytes`, on either host: a narrow string would
// be read in Windows' ANSI code page, where an accent is another letter.
std::filesystem::path utf8Path(std::string_view bytes);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries in a directory, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

// What the reference rule gives as piece N's file name (kept apart from the
// program's own code on purpose).
std::string expectedPieceName(std::size_t number);

// Whether the transcript written so far ends the question: the program
// then waits for the typed line.
bool showsQuestion(const std::filesystem::path& transcriptPath);

struct RunOutcome {
  int status = -1;                // exit status, 128 + signal number, or HUNG
  std::string transcript;         // every byte written to standard output
  std::string errors;             // every byte written to standard error
  double secondsAfterBreak = -1;  // from the break key to the end, when it was sent
  double seconds = -1;            // from the start to the end
};

// The status of a run that had to be killed after RunSetup::timeoutMs.
inline constexpr int HUNG = -2;

// How a run's surroundings may be spoilt, to provoke failures.
struct RunSetup {
  std::string typed{};                   // the whole of standard input, through a pipe
  std::vector<std::string> arguments{};  // after the program's name
  std::size_t feedChunk = 0;             // written this many bytes at a time; 0: all at once
  int feedPauseMs = 0;                   // between two chunks
  long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes; -1 for none
  const char* stdoutPath = nullptr;      // standard output goes there, uncaptured
  const char* stdinPath = nullptr;       // standard input is that file, in place of `typed`
  bool closeStdin = false;
  bool closeStdout = false;
  bool closeStderr = false;
  // The break key this long after the question shows; -1 for none. Standard
  // input stays open until the break, so the program may wait on it.
  int breakAfterMs = -1;
  int breakDelayUs = -1;          // the break key this long after the start, without waiting
  int breakSignal = 0;            // sent in place of the break key where the host has signals
  bool ignoreBreak = false;       // started with SIGINT ignored, as a background job is
  bool holdStdin = false;         // standard input stays open until the program ends
  bool nonBlockingStdin = false;  // the parent leaves the pipe O_NONBLOCK
  bool fullStdout = false;        // standard output a pipe that is full and never read
  std::size_t stdoutRoom = 0;     // with fullStdout: bytes that it still takes
  bool unprivileged = false;      // run as a user whom rights stop, where the tests run as root
  std::vector<std::string> environment{};  // NAME=value, added to the program's
  unsigned consoleCodePage = 0;            // Windows: a console in this input code page is attached
  int timeoutMs = 20000;
};

// Runs the built program in `directory` with `typed` as the whole of its
// standard input (a pipe) and its standard output captured.
// Why a run with `unprivileged` cannot be made here, or null where it can.
const char* cannotRunAsAnotherUser();

RunOutcome runProgram(const std::filesystem::path& directory, const std::string& typed);
RunOutcome runProgram(const std::filesystem::path& directory, const RunSetup& setup);

// What the hosts' runners share: writes setup.typed through `write`, in the
// chunks and with the pauses that setup asks for, until all went or
// `write` yields 0 (the program has gone).
void feedTyped(const RunSetup& setup,
               const std::function<std::size_t(const char* from, std::size_t count)>& write);

// Makes a named pipe, or a socket, in the file system; false where the
// host has none.
bool makeFifo(const std::string& name);
bool makeSocket(const std::string& name);

// Opens a FIFO's reading end, without waiting for a writer; the function
// yielded reads what was written meanwhile and closes it.
std::function<std::string()> readFifoMeanwhile(const std::string& name);

// What differs between the hosts: their own error numbers and facilities.
struct HostFacts {
  int notFound;
  int directoryAsInput;  // a directory opened to be read
  int directoryAsPiece;  // a directory opened to be written
  int inUse;             // a piece that is the input under another name
  int accessDenied;      // a piece in a folder where the user may not write
  int diskFull;
  int fileTooLarge;   // a write that starts at a file size limit
  int badHandle;      // a standard handle that is closed
  int killedByBreak;  // the status of a program that the key ends before it watches it
  int notAFile;       // a piece name that a FIFO, a socket or a device holds
  int ioError;        // a read that the device fails
  bool signals;       // RunSetup::breakSignal can send these four
  int breakSignal, termSignal, hangUpSignal, quitSignal;

  const char* fullDevice;             // always full; nullptr where the host has none
  const char* unreadableFile;         // opens, but every read fails; nullptr where none
  bool breakReachesStartingPrograms;  // false where a key sent early may be lost
  bool fifos;
  bool nonBlockingPipes;   // RunSetup::nonBlockingStdin and fullStdout
  bool codePages;          // names are decoded from the bytes given, in a code page
  bool utf16Names;         // a name line may come in UTF-16LE
  const char* faultShim;   // the library of fault_shim.cpp; nullptr where none
  const char* helpSwitch;  // the host's own besides --help; nullptr where none
  bool fileSizeLimits;
  bool symlinks;
  bool folderRights;  // a folder can refuse its user new files
  bool caseSensitiveNames;
};
extern const HostFacts HOST;

// Whether a console in that input code page can be given to the program:
// false where the host has no code pages, or cannot make a console here
// (Wine with no display).
bool consoleInCodePage(unsigned page);

// For death tests, which see only standard error: standard output goes
// there too.
void sendStandardOutputToStandardError();
