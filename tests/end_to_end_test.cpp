// Runs the built program as a user does: in a fresh directory, with the typed
// line on standard input, checking the exact transcript, every piece file,
// that nothing else appears, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// The length is 24 because a piece has a head of 20 bytes and a tail of 4. This matches the cut
// for a remainder under 20 bytes: the head runs past the end and finishes on 0x1A, so the scan
// takes nothing more. "\r\n" gives 2 bytes and 22 of 0x1A. More than 24 bytes must not be passed,
// since the unsigned subtraction would wrap.
std::string pad(std::string bytes) { return bytes + std::string(24 - bytes.size(), '\x1A'); }

// The default cut's pieces by its rule, a head, a scan and a tail over the
// input in memory, padded past its end.
std::vector<std::string> cutByRule(const std::string& input) {
  std::vector<std::string> pieces;
  // `at` counts input bytes alone. It stops at input.size(), so padding bytes go into a piece
  // without moving it, and the outer loop then ends.
  std::size_t at = 0;
  // Hands out the next byte, or 0x1A for as long as the caller asks past the end. The scan below
  // therefore finds a stop byte even in an input that holds no percent sign.
  auto take = [&](std::string& piece) {
    char byte = at < input.size() ? input[at++] : '\x1A';
    piece += byte;
    return byte;
  };
  // The test for 0x1A looks at the first byte of a would-be piece and nowhere else. An 0x1A inside
  // a head is plain data, and one met by the scan ends that piece but not the cut. An empty input
  // gives no piece at all.
  while (at < input.size() && input[at] != '\x1A') {
    std::string piece;
    // After the head, `current` holds the 20th byte, and the scan tests it before it reads on. A
    // percent sign in 20th place thus ends the scan at once and gives a piece of exactly 24 bytes.
    char current = 0;
    // The head is taken unread, so a percent sign among its first 19 bytes cuts nothing. A header
    // such as "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n" has 17 bytes. Even after a CR LF left by the
    // previous form, its two percent signs lie inside the head.
    for (int i = 0; i < 20; ++i) current = take(piece);
    while (current != '%' && current != '\x1A') current = take(piece);
    // Four more bytes complete an end marker: the scan stops on the first % of %%EOF, and the tail
    // takes "%EOF". The tail is blind too, so a stop byte within it has no effect.
    for (int i = 0; i < 4; ++i) take(piece);
    pieces.push_back(piece);
  }
  return pieces;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// One run and all that it must leave behind. The defaults describe a successful run on FORMS.TXT,
// so a row states just what differs from that. Some tests fill the fields by position, so their
// order matters.
struct RunCase {
  const char* why;
  Files files{};                      // in the directory before the run
  std::string typed = "FORMS.TXT\n";  // the whole of standard input
  int status = 0;
  std::string transcript = WELCOME + CLOSING;
  std::vector<std::string> pieces{};    // pdf1.fdf, pdf2.fdf, ...
  // Unset and empty mean different things: unset leaves the standard error unchecked, while ""
  // requires that nothing was written to it.
  std::optional<std::string> errors{};  // the whole standard error, where it is checked
  bool closeStderr = false;
  std::vector<std::string> arguments{};
};

// Runs one case in a directory of its own and checks all that it leaves.
void expectRun(const RunCase& row) {
  SCOPED_TRACE(row.why);
  // The writes and reads below use relative names, while the program and entriesOf are given
  // dir.path(). Both must mean the same directory, so `dir` is made first and lives until the last
  // check.
  ScopedTempDir dir;
  for (const auto& [name, bytes] : row.files) writeFile(name, bytes);
  RunOutcome outcome = runProgram(
      dir.path(),
      RunSetup{.typed = row.typed, .arguments = row.arguments, .closeStderr = row.closeStderr});
  // These checks do not stop the function, so one failing row still shows its transcript, its
  // pieces and its directory together.
  EXPECT_EQ(outcome.status, row.status);
  EXPECT_EQ(outcome.transcript, row.transcript);
  if (row.errors) {
    EXPECT_EQ(outcome.errors, *row.errors);
  }
  // The order of this list matters until it is sorted: the names of the input files come first,
  // the piece names last. The search further down relies on the pieces being the last
  // row.pieces.size() entries.
  std::vector<std::string> expectedEntries;
  for (const auto& [name, bytes] : row.files) expectedEntries.push_back(name);
  // Pieces are numbered from 1 on disk and from 0 in the row, hence the n - 1.
  for (std::size_t n = 1; n <= row.pieces.size(); ++n) {
    EXPECT_EQ(readFile(expectedPieceName(n)), row.pieces[n - 1]) << expectedPieceName(n);
    expectedEntries.push_back(expectedPieceName(n));
  }
  // What the cut does not make, it leaves as it was.
  for (const auto& [name, bytes] : row.files) {
    // Looks for the file's name among the expected pieces, the tail of the list. A file that a
    // piece replaces is exempt, and the others must keep their bytes. With FORMS.TXT and pdf1 to
    // pdf5 before the run and two pieces made, FORMS.TXT, pdf3, pdf4 and pdf5 are compared. The
    // cast makes the count signed for the iterator's offset.
    if (std::find(expectedEntries.end() - static_cast<long>(row.pieces.size()),
                  expectedEntries.end(), name) == expectedEntries.end()) {
      EXPECT_EQ(readFile(name), bytes) << name;
    }
  }
  // Sorting comes after the search above, which needs the pieces last, and before unique, which
  // drops equal names only when they are neighbours. A name stands twice when a piece replaces a
  // file of the row.
  std::sort(expectedEntries.begin(), expectedEntries.end());
  expectedEntries.erase(std::unique(expectedEntries.begin(), expectedEntries.end()),
                        expectedEntries.end());
  // Comparing the whole listing catches a surplus piece or a stray file as well as a missing one.
  EXPECT_EQ(entriesOf(dir.path()), expectedEntries);
}

// Holds forms that differ in their value, so a piece that ends up under the wrong number is
// noticed. GoogleTest makes a new fixture object for each test, and the strings are const, so no
// test can change them for another.
class EndToEndTest : public testing::Test {
 protected:
  // The forms that the tables build their inputs of.
  const std::string one = document("Dupont");
  const std::string two = document("Durand");
  const std::string three = document("Martin");
  // The literal is split before the last "e" because a hexadecimal escape takes every hexadecimal
  // digit that follows: \xA9e would be read as one escape instead of the byte 0xA9 and a letter.
  const std::string remise = document(
      "Remise de 10 % accord\xC3\xA9"
      "e");  // a % in a value
};

// Each row pairs a typed line and a directory with the transcript, status and pieces they lead to.
// No row sets `errors`, so what the program says on the standard error about these cuts is left to
// the next test.
TEST_F(EndToEndTest, CutsAndTalksAsTheUserSees) {
  const std::string percent = document("50%");
  // Steps over the 3 characters of "50%" and the 4 bytes of the tail. The first piece ends there
  // in the middle of the form, and the second begins with the very next byte.
  const std::size_t afterPercent = percent.find("50%") + 3 + 4;
  // With 19 letters in front, the percent sign is the 20th byte, the last of the head. The scan
  // has nothing to read and the tail takes "1234", so the piece has 24 bytes.
  const std::string a19(19, 'a');
  // The file on disk bears the first 79 of these 100 characters. A program that shortened the name
  // instead of refusing it would find that file and exit with 0, where the row expects 1.
  const std::string longName(100, 'n');
  // The row with a NUL gives its length, 15, because a string built from a bare literal would end
  // at the NUL: 9 characters of name, the NUL, ".bak" and the line end. The row about letter case
  // takes its status, transcript and pieces from HOST, so that it holds on both kinds of file
  // system.
  const RunCase cases[] = {
      {.why = "three documents joined by line ends",
       .files = {{"FORMS.TXT", one + "\r\n" + two + "\r\n" + three}},
       .pieces = {one, "\r\n" + two, "\r\n" + three}},
      {.why = "a typed CR LF line end is dropped",
       .files = {{"FORMS.TXT", one}},
       .typed = "FORMS.TXT\r\n",
       .pieces = {one}},
      {.why = "a missing file",
       .typed = "ABSENT.TXT\n",
       .status = 1,
       .transcript = WELCOME + NOT_FOUND},
      // As the host's own tools find it: by case where names differ by case.
      {.why = "the name is looked up as the host looks names up",
       .files = {{"FORMS.TXT", one}},
       .typed = "forms.txt\n",
       .status = HOST.caseSensitiveNames ? 1 : 0,
       .transcript = WELCOME + (HOST.caseSensitiveNames ? NOT_FOUND : CLOSING),
       .pieces =
           HOST.caseSensitiveNames ? std::vector<std::string>{} : std::vector<std::string>{one}},
      {.why = "a name naming a directory is not a file to cut",
       .typed = ".\n",
       .status = 1,
       .transcript = WELCOME + NOT_FOUND},
      {.why = "an empty input", .files = {{"FORMS.TXT", ""}}},
      {.why = "a first byte 0x1A ends the input at once", .files = {{"FORMS.TXT", "\x1A" + one}}},
      {.why = "a short input is padded with 0x1A",
       .files = {{"FORMS.TXT", "ABCDE"}},
       .pieces = {pad("ABCDE")}},
      {.why = "a percent sign as 20th byte",
       .files = {{"FORMS.TXT", a19 + "%1234"}},
       .pieces = {a19 + "%1234"}},
      {.why = "a line end after the last document makes a short piece",
       .files = {{"FORMS.TXT", one + "\r\n"}},
       .pieces = {one, pad("\r\n")}},
      {.why = "a percent sign in a field value ends the piece early",
       .files = {{"FORMS.TXT", percent}},
       .pieces = {percent.substr(0, afterPercent), percent.substr(afterPercent)}},
      {.why = "a piece file that exists is replaced",
       .files = {{"FORMS.TXT", one}, {"pdf1.fdf", std::string(500, 'o')}},
       .pieces = {one}},
      {.why = "a name over 79 characters does not open the file of its first 79",
       .files = {{longName.substr(0, 79), one}},
       .typed = longName + "\n",
       .status = 1,
       .transcript = WELCOME + NOT_FOUND},
      {.why = "a typed line over the limit is one line, and too long a name",
       .files = {{std::string(80, 'n'), one}},
       .typed = std::string(300, 'n') + "\nFORMS.TXT\n",
       .status = 1,
       .transcript = WELCOME + NOT_FOUND},
      {.why = "a name cut at a NUL does not open what precedes it",
       .files = {{"FORMS.TXT", one}},
       .typed = std::string("FORMS.TXT\0.bak\n", 15),
       .status = 1,
       .transcript = WELCOME + NOT_FOUND},
      {.why = "an empty typed line cuts the standard input",
       .typed = "\n" + one + "\r\n" + two,
       .pieces = {one, "\r\n" + two}},
      {.why = "the end of standard input at the prompt is an empty line", .typed = ""},
  };
  for (const RunCase& row : cases) expectRun(row);
}

// After the closing message, the standard error says what the cut made:
// pieces that hold no form, or part of one, and pieces of an earlier cut.
// The standard output and the status stay as they are.
TEST_F(EndToEndTest, TellsWhatTheCutMade) {
  // Measured from the start of the form: 2 steps past the blank and the percent sign, 4 past the
  // tail. In "10 % accord" the first half ends with "acc" and the second begins with "ord". A CR
  // LF before the form belongs to the first half and does not shift this place.
  const std::size_t half = remise.find(" % ") + 2 + 4;
  auto warn = [](int n, const char* says) {
    return "ATTENTION : pdf" + std::to_string(n) + ".fdf " + says + "\r\n";
  };
  const char* const NO_FORM = "NE CONTIENT AUCUN FORMULAIRE";
  const char* const PART = "NE CONTIENT PAS UN FORMULAIRE ENTIER";
  const std::string HINT = "UN SIGNE % DANS UNE VALEUR COUPE UN FORMULAIRE EN DEUX\r\n";
  const std::string NOTHING = "ATTENTION : CE FICHIER NE CONTIENT AUCUN FORMULAIRE FDF\r\n";
  const std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
  std::string broken;  // pieces that begin as no form does
  std::vector<std::string> brokenPieces = {one};
  // Each piece is filled with dots to 19 bytes, so its percent sign is the 20th, and "EOF\n" is
  // the tail. That makes 24 bytes whether the number has one digit or two, and the cut falls
  // exactly between the pieces.
  for (int n = 1; n <= 12; ++n) {
    std::string piece = "ligne " + std::to_string(n);
    piece += std::string(19 - piece.size(), '.') + "%EOF\n";
    broken += piece;
    brokenPieces.push_back(piece);
  }
  std::string tenNamed;  // bytes after the last form, which hold none
  // The whole form is pdf1, so the twelve others are pdf2 to pdf13. The first ten, up to pdf11,
  // are named, and the last two appear as a count.
  for (int n = 2; n <= 11; ++n) tenNamed += warn(n, NO_FORM);
  const std::string WAY_OUT = "POUR DES FORMULAIRES ENTIERS : fdfcut --whole-forms FORMS.TXT\r\n";
  const std::string CODE_26 =
      "ATTENTION : UN CODE 26 A ARRETE LE DECOUPAGE, DES FORMULAIRES LE SUIVENT\r\n";
  const std::string bom = "\xEF\xBB\xBF";
  // A form whose /F names its PDF with a %20: every form breaks there.
  auto linked = [](const std::string& value) {
    // Puts a file name before the /Fields key. If the form had no such key, find would return npos
    // and insert would throw, so a changed form cannot slip through without its percent sign.
    std::string form = document(value);
    return form.insert(form.find("/Fields"), "/F(http://intranet/Fiche%20client.pdf)");
  };
  const std::string link1 = linked("Dupont"), link2 = linked("Durand");
  // Counts 1 for the percent sign and 4 for the tail, so the first piece ends with "%20cl" and the
  // next begins with "ient.pdf".
  const std::size_t linkHalf = link1.find("%20") + 5;
  // Pieces of line ends that a code 26 ends: pieces with no form, ten of
  // them before a form cut in two, which no named piece shows.
  const std::string blank = std::string(20, '\n') + "\x1A\r\n\r\n";
  // A blank piece has 25 bytes: 20 line ends fill the head, the scan stops on 0x1A, and the tail
  // takes CR LF CR LF. The code 26 is never the first byte of a piece, so the cut goes on after
  // it.
  std::string blanks;
  std::string tenBlank;
  for (int n = 2; n <= 11; ++n) {
    blanks += blank;
    tenBlank += warn(n, NO_FORM);
  }
  std::vector<std::string> hiddenPieces = {one};
  // Ten blank pieces take pdf2 to pdf11 and so use up the ten lines that name pieces. The two
  // halves of the form are pdf12 and pdf13, which are merely counted, yet the hint about the
  // percent sign is still expected.
  hiddenPieces.insert(hiddenPieces.end(), 10, blank);
  hiddenPieces.push_back("\r\n" + remise.substr(0, half));
  hiddenPieces.push_back(remise.substr(half));
  // A cut into two replaces pdf1 and pdf2. The other three keep their old bytes, which expectRun
  // checks, and have to be reported as one range.
  const Files before = {{"FORMS.TXT", one + "\r\n" + two},
                        {"pdf1.fdf", "old 1"},
                        {"pdf2.fdf", "old 2"},
                        {"pdf3.fdf", "old 3"},
                        {"pdf4.fdf", "old 4"},
                        {"pdf5.fdf", "old 5"}};
  // All rows set `errors`, so an empty string here demands silence. Statuses stay at the default
  // 0, even where warnings are expected. In the row whose input is itself pdf3.fdf, the cut makes
  // pdf1 and pdf2, and the report must pass over the input and name pdf4.
  const RunCase cases[] = {
      {.why = "three whole forms, no line end at the end",
       .files = {{"FORMS.TXT", one + "\r\n" + two + "\r\n" + three}},
       .pieces = {one, "\r\n" + two, "\r\n" + three},
       .errors = ""},
      {.why = "a CR LF after each form: the last piece holds none",
       .files = {{"FORMS.TXT", one + "\r\n" + two + "\r\n" + three + "\r\n"}},
       .pieces = {one, "\r\n" + two, "\r\n" + three, pad("\r\n")},
       .errors = warn(4, NO_FORM)},
      {.why = "a percent sign in a value cuts the second form in two",
       .files = {{"FORMS.TXT", one + "\r\n" + remise + "\r\n" + three + "\r\n"}},
       .pieces = {one, "\r\n" + remise.substr(0, half), remise.substr(half), "\r\n" + three,
                  pad("\r\n")},
       .errors = warn(2, PART) + warn(3, PART) + warn(5, NO_FORM) + HINT + WAY_OUT},
      {.why = "a few bytes of a PDF",
       .files = {{"FORMS.TXT", pdf}},
       .pieces = {pdf.substr(0, pdf.size() - 1), pad("\n")},
       .errors = NOTHING},
      {.why = "an empty file", .files = {{"FORMS.TXT", ""}}, .pieces = {}, .errors = NOTHING},
      {.why = "twelve pieces of bytes after the last form: ten are named, and no cause",
       .files = {{"FORMS.TXT", one + broken}},
       .pieces = brokenPieces,
       .errors = tenNamed + "ATTENTION : ET 2 AUTRES FICHIERS\r\n"},
      {.why = "two halves of a form past the ten named still call for the hint",
       .files = {{"FORMS.TXT", one + blanks + "\r\n" + remise}},
       .pieces = hiddenPieces,
       .errors = tenBlank + "ATTENTION : ET 2 AUTRES FICHIERS\r\n" + HINT + WAY_OUT},
      {.why = "every form cut by a %20 in its file name: named, with the way out",
       .files = {{"FORMS.TXT", link1 + "\r\n" + link2}},
       .pieces = {link1.substr(0, linkHalf), link1.substr(linkHalf),
                  "\r\n" + link2.substr(0, linkHalf), link2.substr(linkHalf)},
       .errors = warn(1, PART) + warn(2, PART) + warn(3, PART) + warn(4, PART) + HINT + WAY_OUT},
      {.why = "a code 26 after the first form stops the cut before the second",
       .files = {{"FORMS.TXT", one + "\x1A" + two + "\x1A"}},
       .pieces = {one},
       .errors = CODE_26 + WAY_OUT},
      {.why = "the same through the standard input: the way out names no file",
       .typed = "\n" + one + "\x1A" + two,
       .pieces = {one},
       .errors = CODE_26 + "POUR DES FORMULAIRES ENTIERS : fdfcut --whole-forms\r\n"},
      {.why = "a code 26 at the end, as DOS files have: all is cut",
       .files = {{"FORMS.TXT", one + "\r\n" + two + "\x1A"}},
       .pieces = {one, "\r\n" + two},
       .errors = ""},
      {.why = "a byte-order mark before the first form",
       .files = {{"FORMS.TXT", bom + one + "\r\n" + two}},
       .pieces = {bom + one, "\r\n" + two},
       .errors = ""},
      {.why = "a form feed between forms",
       .files = {{"FORMS.TXT", one + "\r\n\f" + two}},
       .pieces = {one, "\r\n\f" + two},
       .errors = ""},
      {.why = "two forms where five pieces were: three are left from before",
       .files = before,
       .pieces = {one, "\r\n" + two},
       .errors = "ATTENTION : pdf3.fdf A pdf5.fdf VIENNENT D UN DECOUPAGE PRECEDENT\r\n"},
      {.why = "two forms where three pieces were: one is left from before",
       .files = {{"FORMS.TXT", one + "\r\n" + two}, {"pdf3.fdf", "old 3"}},
       .pieces = {one, "\r\n" + two},
       .errors = "ATTENTION : pdf3.fdf VIENT D UN DECOUPAGE PRECEDENT\r\n"},
      {.why = "an input named like a piece is not a piece of an earlier cut",
       .files = {{"pdf3.fdf", one + "\r\n" + two}, {"pdf4.fdf", "old 4"}},
       .typed = "pdf3.fdf\n",
       .pieces = {one, "\r\n" + two},
       .errors = "ATTENTION : pdf4.fdf VIENT D UN DECOUPAGE PRECEDENT\r\n"},
      {.why = "standard error closed: the same pieces and status",
       .files = {{"FORMS.TXT", one + "\r\n" + two + "\r\n"}},
       .pieces = {one, "\r\n" + two, pad("\r\n")},
       .errors = "",
       .closeStderr = true},
  };
  for (const RunCase& row : cases) expectRun(row);
}

// One argument answers the question, and the pieces go beside the file it
// names; --help and --version tell and touch nothing; more arguments are
// refused.
TEST_F(EndToEndTest, ArgumentsNameTheFileOrAskForHelp) {
  const std::string help =
      "FDFCUT COUPE UN FICHIER TXT DE FORMULAIRES FDF EN pdf1.fdf, pdf2.fdf, ...\r\n"
      "\r\n"
      "  fdfcut            DEMANDE LE NOM DU FICHIER, QUI EST DANS LE DOSSIER COURANT\r\n"
      "                    (79 CARACTERES AU PLUS, SANS GUILLEMETS, AVEC L EXTENSION)\r\n"
      "  fdfcut FICHIER    COUPE CE FICHIER (WINDOWS : DEPOSEZ-LE SUR fdfcut.exe)\r\n"
      "  fdfcut --whole-forms [FICHIER]\r\n"
      "                    COUPE PAR FORMULAIRES ENTIERS, SELON LEUR SYNTAXE FDF\r\n"
      "  fdfcut --version  DONNE LA VERSION\r\n"
      "\r\n"
      "LES MORCEAUX VONT DANS LE DOSSIER DU FICHIER DONNE EN ARGUMENT (DEPOSE),\r\n"
      "DANS LE DOSSIER COURANT POUR UN NOM TAPE OU ENVOYE PAR UN TUBE.\r\n"
      "UN NOM VIDE (ENTREE SEULE) COUPE CE QUI EST TAPE ENSUITE.\r\n"
      "DES LIGNES ATTENTION SIGNALENT LES MORCEAUX QUI NE SONT PAS UN FORMULAIRE\r\n"
      "ENTIER, AVEC LA CAUSE, ET CEUX QUI RESTENT D UN DECOUPAGE PRECEDENT.\r\n"
      "MANUEL : man fdfcut (WINDOWS : LISEZMOI.TXT ET fdfcut.txt)\r\n";
  // The transcript shows the name as it was given, folder included, where the answer to the
  // question would stand. Both ways of cutting share it, since they differ in the pieces and not
  // in what is said on the standard output.
  const std::string cutInSub = QUESTION_SCREEN + "sub/FORMS.TXT\r\n" +
                               "NOM DE FICHIER(S) EN SORTIE : pdfxx.fdf \r\n" + CLOSING;
  // Kept apart from RunCase because the pieces are expected in sub/ and not in the directory the
  // program runs in. The standard error is compared in every row here, and is empty unless the row
  // says otherwise.
  struct ArgumentsCase {
    const char* why;
    std::vector<std::string> arguments;
    int status = 0;
    std::string transcript;
    std::string errors = "";
    std::vector<std::string> inSub{};  // pieces made in sub/
  };
  // The same input shows how the two cuts treat the line end between forms. The default cut stops
  // at the marker, so the CR LF opens the second piece. The cut by whole forms gives it to the
  // form it follows. This is a vector because rows are added below.
  std::vector<ArgumentsCase> cases = {
      {.why = "a file in a folder: the pieces go beside it",
       .arguments = {"sub/FORMS.TXT"},
       .transcript = cutInSub,
       .inSub = {one, "\r\n" + two}},
      {.why = "a folder that is not there",
       .arguments = {"nowhere/FORMS.TXT"},
       .status = 1,
       .transcript = QUESTION_SCREEN + "nowhere/FORMS.TXT\r\n" +
                     "NOM DE FICHIER(S) EN SORTIE : pdfxx.fdf \r\n" + NOT_FOUND},
      {.why = "two names",
       .arguments = {"sub/FORMS.TXT", "sub/FORMS.TXT"},
       .status = 1,
       .transcript = "",
       .errors = "DONNEZ UN SEUL NOM DE FICHIER\r\n"},
      {.why = "--help", .arguments = {"--help"}, .transcript = help},
      {.why = "--version",
       .arguments = {"--version"},
       .transcript = "fdfcut " FDFCUT_VERSION "\r\n"},
      {.why = "--whole-forms and a file in a folder",
       .arguments = {"--whole-forms", "sub/FORMS.TXT"},
       .transcript = cutInSub,
       .inSub = {one + "\r\n", two}},
      {.why = "--whole-forms after the name",
       .arguments = {"sub/FORMS.TXT", "--whole-forms"},
       .transcript = cutInSub,
       .inSub = {one + "\r\n", two}},
      {.why = "--whole-forms with two names",
       .arguments = {"--whole-forms", "sub/FORMS.TXT", "sub/FORMS.TXT"},
       .status = 1,
       .transcript = "",
       .errors = "DONNEZ UN SEUL NOM DE FICHIER\r\n"},
  };
  // Mixed with the option, each is refused; alone, the host's help switch
  // answers as --help does.
  std::vector<const char*> others = {"--help", "--version", "--whole-forms"};
  // The pointer is null on a host without such a switch. It has to be tested before use, because
  // the rows build a std::string from it.
  if (HOST.helpSwitch != nullptr) {
    others.push_back(HOST.helpSwitch);
    cases.push_back({.why = HOST.helpSwitch, .arguments = {HOST.helpSwitch}, .transcript = help});
  }
  // The list holds --whole-forms itself, so giving that option twice is refused as well.
  for (const char* other : others) {
    cases.push_back({.why = other,
                     .arguments = {"--whole-forms", other},
                     .status = 1,
                     .transcript = "",
                     .errors = "--whole-forms SE DONNE SEUL OU AVEC UN NOM DE FICHIER\r\n"});
  }
  for (const ArgumentsCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    // The folder is made through a relative name and is later expected in the listing of
    // dir.path(). It must exist before the run, and it is made anew for each row so that no pieces
    // carry over.
    fs::create_directory("sub");
    writeFile("sub/FORMS.TXT", one + "\r\n" + two);
    RunOutcome outcome = runProgram(dir.path(), RunSetup{.arguments = row.arguments});
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.transcript, row.transcript);
    EXPECT_EQ(outcome.errors, row.errors);
    // A listing with nothing but "sub" proves that no piece landed in the current directory, also
    // for the rows that are refused or that ask for help.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"sub"});
    // The list is built in sorted order and not sorted afterwards: a capital F comes before a
    // small p, and pdf1 before pdf2. A row with ten pieces or more would need a sort, as pdf10
    // comes before pdf2 by bytes.
    std::vector<std::string> expected = {"FORMS.TXT"};
    for (std::size_t n = 1; n <= row.inSub.size(); ++n) {
      EXPECT_EQ(readFile("sub/" + expectedPieceName(n)), row.inSub[n - 1]);
      expected.push_back(expectedPieceName(n));
    }
    EXPECT_EQ(entriesOf("sub"), expected);
  }
}

// With an 8-bit count, piece 256 would be written over pdf1.fdf.
TEST_F(EndToEndTest, PiecesPast255KeepCounting) {
  std::string input;
  std::vector<std::string> pieces;
  // Goes well past 255, so that a count kept in 8 bits would wrap and overwrite the first files.
  for (int n = 1; n <= 300; ++n) {
    // The text carries the piece's number, so a piece written to the wrong file differs from what
    // is expected there. "piece 300" has 9 characters and gets 10 dots, which puts the percent
    // sign in 20th place and makes 24 bytes.
    std::string piece = "piece " + std::to_string(n);
    piece += std::string(19 - piece.size(), '.') + "%EOF\n";
    pieces.push_back(piece);
    input += piece;
  }
  // The fields are given by position up to `pieces`. `errors` stays unset, because these pieces
  // hold no form and warnings are not what this test is about.
  expectRun({"300 pieces", {{"FORMS.TXT", input}}, "FORMS.TXT\n", 0, WELCOME + CLOSING, pieces});
}

// A name that comes through a pipe opens whatever wrote it: cmd's echo
// writes in the console's code page, other tools in UTF-8.
TEST_F(EndToEndTest, PipedNameOpensInTheEncodingItWasWrittenIn) {
  // The two flags say what a row needs of the host, and the loop passes over a row whose need is
  // not met. The first row sets a code page without needing one, so UTF-8 is tried on every host,
  // and under code page 850 where there is one.
  struct EncodingCase {
    const char* why;
    std::string typed;
    unsigned codePage = 0;  // of the console that the program shares
    bool needsCodePages = false;
    bool needsUtf16 = false;
  };
  // FORMULAIRE_\u00C9.TXT in UTF-16LE, as PowerShell 5's > writes a line.
  std::string utf16;
  // Widening each byte with a zero after it is correct UTF-16LE because every character of the
  // name lies below U+0100: F becomes 46 00 and \xC9 becomes C9 00. The braces build a string of
  // two characters, the second of which is the NUL.
  for (char byte : std::string("FORMULAIRE_\xC9.TXT\r\n")) utf16 += std::string{byte, '\0'};
  // All rows spell one and the same name, that of the file written in the loop; code page 850 has
  // the accented capital at 0x90 and code page 1252 has it at 0xC9. In the row with a byte-order
  // mark the literal is split, since the F after \xBF would otherwise be taken into the escape.
  const EncodingCase cases[] = {
      {.why = "UTF-8", .typed = "FORMULAIRE_\xC3\x89.TXT\n", .codePage = 850},
      {.why = "UTF-8 with a byte-order mark, as Notepad saves it",
       .typed = "\xEF\xBB\xBF"
                "FORMULAIRE_\xC3\x89.TXT\r\n"},
      {.why = "the console's code page 850, as cmd's echo writes it",
       .typed = "FORMULAIRE_\x90.TXT\n",
       .codePage = 850,
       .needsCodePages = true},
      {.why = "the console's code page 1252",
       .typed = "FORMULAIRE_\xC9.TXT\n",
       .codePage = 1252,
       .needsCodePages = true},
      {.why = "UTF-16LE", .typed = utf16, .needsUtf16 = true},
      {.why = "UTF-16LE with its byte-order mark", .typed = "\xFF\xFE" + utf16, .needsUtf16 = true},
  };
  for (const EncodingCase& row : cases) {
    SCOPED_TRACE(row.why);
    // Prints a line and goes on rather than skipping the test, so the rows that the host can run
    // are still checked.
    if (row.needsUtf16 && !HOST.utf16Names) {
      std::printf("skipped here: %s: the host's tools write text in UTF-8\n", row.why);
      continue;
    }
    if (row.needsCodePages && !HOST.codePages) {
      std::printf("skipped here: %s: names are the bytes given on this host\n", row.why);
      continue;
    }
    // Asked after the test of HOST.codePages, so a console is tried only for a row that needs one
    // on a host that has code pages.
    if (row.needsCodePages && !consoleInCodePage(row.codePage)) {
      std::printf(
          "skipped here: %s: no console can be made here (the pipe rows of "
          "wine_console_test.sh run it in one)\n",
          row.why);
      continue;
    }
    ScopedTempDir dir;
    // The name is given as char8_t text, which fs::path converts to the host's own form. The file
    // is thus the same whatever encoding the row types its name in.
    writeFile(fs::path(u8"FORMULAIRE_\u00C9.TXT"), document("Dupont"));
    RunOutcome outcome =
        runProgram(dir.path(), RunSetup{.typed = row.typed, .consoleCodePage = row.codePage});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript, WELCOME + CLOSING);
    EXPECT_EQ(readFile("pdf1.fdf"), document("Dupont"));
  }
}

// The limit of a typed name counts characters, not the bytes of their
// UTF-8; a longer name is not found, and never cut inside a character.
TEST_F(EndToEndTest, TypedNameLimitCountsCharacters) {
  // This local `document` is a string and hides the function of the same name, which is why the
  // loop calls ::document. The accented letter takes 2 bytes and the CJK letter 3.
  const std::string acute = "\xC3\xA9", document = "\xE6\x9B\xB8";  // e acute, a CJK letter
  auto times = [](const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
  };
  struct LimitCase {
    const char* why;
    std::string name;
    bool opens;
  };
  // The rows set characters against bytes. 50 accented letters take 100 bytes, and 26 CJK letters
  // with ".TXT" take 82 bytes for 30 characters: a limit of 79 bytes would refuse both. 79 and 80
  // letters stand on either side of the limit.
  const LimitCase cases[] = {
      {.why = "50 accented letters", .name = times(acute, 50), .opens = true},
      {.why = "79 accented letters", .name = times(acute, 79), .opens = true},
      {.why = "26 CJK letters and .TXT", .name = times(document, 26) + ".TXT", .opens = true},
      {.why = "80 accented letters", .name = times(acute, 80), .opens = false},
  };
  for (const LimitCase& row : cases) {
    SCOPED_TRACE(row.why);
    ScopedTempDir dir;
    // The bytes are copied into a u8string so that the path reads them as UTF-8 on every host. The
    // file is written under its full name even in the row that must not open, so that the refusal
    // comes from the limit and not from a missing file.
    writeFile(fs::path(std::u8string(row.name.begin(), row.name.end())), ::document("Dupont"));
    RunOutcome outcome = runProgram(dir.path(), row.name + "\n");
    EXPECT_EQ(outcome.status, row.opens ? 0 : 1);
    EXPECT_EQ(outcome.transcript, WELCOME + (row.opens ? CLOSING : NOT_FOUND));
  }
}

// A script that sends the name and a lone CR waits for the answer before
// it sends anything more: the program must not wait for one more byte.
TEST_F(EndToEndTest, NameEndedByALoneCrIsAnsweredAtOnce) {
  // The first chunk of 10 bytes is "FORMS.TXT" and its CR, and the X follows after a pause of 3
  // seconds. A program that wanted to see whether an LF follows the CR would wait through that
  // pause.
  ScopedTempDir dir;
  writeFile("FORMS.TXT", document("Dupont"));
  RunOutcome outcome = runProgram(
      dir.path(),
      RunSetup{.typed = "FORMS.TXT\rX", .feedChunk = 10, .feedPauseMs = 3000, .holdStdin = true});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.transcript, WELCOME + CLOSING);
  // The bound lies under the 3 seconds of the pause, so a run that waited for the X fails here
  // even though its pieces are right.
  EXPECT_LT(outcome.seconds, 2.0);
  EXPECT_EQ(readFile("pdf1.fdf"), document("Dupont"));
}

// Not one byte after the typed line may be lost to the console's reading.
TEST_F(EndToEndTest, EmptyNameCutsWhatTheNamedFileCuts) {
  std::string input;
  std::vector<std::string> pieces;
  for (int n = 0; n < 1000; ++n) {
    // The default cut ends at the marker, so each form after the first carries the CR LF that
    // stood before it. The number in the value makes each piece distinct, and a lost or doubled
    // byte shows at the piece where it happened.
    std::string piece = (n == 0 ? "" : "\r\n") + document("form " + std::to_string(n));
    pieces.push_back(piece);
    input += piece;
  }
  // Both runs must give the same thousand pieces. In the second, the first LF is the empty name
  // and the cut starts at the byte right after it. No file is listed there, so the directory may
  // hold nothing but the pieces.
  expectRun({"by name", {{"FORMS.TXT", input}}, "FORMS.TXT\n", 0, WELCOME + CLOSING, pieces});
  expectRun({"through standard input", {}, "\n" + input, 0, WELCOME + CLOSING, pieces});
}

// Real documents from other projects, joined back to back: each piece is what
// followed the previous document's %%EOF, then its own document through its
// last %%EOF; what follows the last one makes a short padded piece.
const char* const SAMPLES[] = {"node-pdftk__form.fdf", "pdfbox__nocatalog.fdf",
                               "php-pdftk__FdfFileTest.fdf", "fpdm__data.fdf",
                               "php-pdftk__data.fdf"};

// Builds the expected pieces from the samples by searching for end markers and not by running the
// cut's rule. It therefore counts on samples in which no earlier percent sign past a piece's first
// 20 bytes ends that piece.
TEST_F(EndToEndTest, CutsRealDocumentsAtTheirEndMarkers) {
  std::string input;
  std::vector<std::string> pieces;
  std::string carried;
  for (const char* sample : SAMPLES) {
    std::string bytes = readFile(utf8Path(FDFCUT_TEST_DATA) / sample);
    // An empty sample would make the marker search and the expected pieces meaningless, so the
    // test stops here instead of going on.
    ASSERT_FALSE(bytes.empty()) << sample;
    // The last marker is the one wanted, and 5 is its length. What follows it in the file is
    // carried over to the front of the next piece.
    std::size_t end = bytes.rfind("%%EOF") + 5;
    pieces.push_back(carried + bytes.substr(0, end));
    carried = bytes.substr(end);
    input += bytes;
  }
  // Bytes after the last marker form one more piece, filled up past the end. When none are left,
  // the cut is at the end of the input and makes no further piece.
  if (!carried.empty()) pieces.push_back(pad(carried));
  expectRun(
      {"real documents", {{"FORMS.TXT", input}}, "FORMS.TXT\n", 0, WELCOME + CLOSING, pieces});
}

// --whole-forms: each piece is one form, whatever bytes it holds; bytes
// outside the forms go to no piece, and those that are not gap bytes are
// counted once.
TEST_F(EndToEndTest, CutsByWholeForms) {
  std::string linked = document("Dupont");
  linked.insert(linked.find("/Fields"), "/F(http://intranet/Fiche%20client.pdf)");
  // \u041A\u0025 in UTF-16BE: the bytes of a code 26 and of a percent sign.
  const std::string utf16 = document(std::string("\xFE\xFF\x04\x1A\x00\x25", 6));
  // The value closes its own parenthesis and object, adds a stream object, and ends with an
  // opening parenthesis for the rest of the form to close. The length, 71, has to be given because
  // the stream begins with a NUL, at which a string built from a bare literal would end.
  const std::string binary =
      document(std::string("x)>>]>>>>\r\nendobj\r\n2 0 obj\r\n<</Length 9>>"
                           "stream\r\n\x00%\x1A%%EOF\x1A\xFF\r\nendstream(",
                           71));
  const std::string inValue = document("fin : %%EOF, suite");
  std::string open = document("Sans fin");
  open.erase(open.rfind("%%EOF"));  // ends with a CR LF
  // Drops the CR LF. Without a marker the form ends at its last byte that is no gap, so this line
  // end belongs to no piece.
  const std::string openPiece = open.substr(0, open.size() - 2);
  const std::string bom = "\xEF\xBB\xBF";
  const std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
  const std::string wide(3 << 19, ' ');  // 1.5 MiB: more than the input's buffer holds
  const std::string NOTHING = "ATTENTION : CE FICHIER NE CONTIENT AUCUN FORMULAIRE FDF\r\n";
  const std::string OPEN_PIECE = "ATTENTION : pdf1.fdf NE CONTIENT PAS UN FORMULAIRE ENTIER\r\n";
  // Shared by all runs of this test. The input is still named on the typed line, or sent after an
  // empty one.
  const std::vector<std::string> mode = {"--whole-forms"};
  const std::string clean = one + "\r\n" + two + "\r\n" + three + "\r\n";
  const std::vector<std::string> cleanPieces = {one + "\r\n", two + "\r\n", three + "\r\n"};
  // The input is `lead`, then each piece followed by its gap: what lies
  // outside the pieces shows as such.
  struct FormsCase {
    const char* why;
    std::vector<std::string> pieces;
    std::vector<std::string> gaps{};  // after each piece; none when shorter
    std::string lead = "";
    std::string errors = "";
  };
  // In the row with junk the count is 4 for "junk", 8 for "-- next --" without its blanks, and 3
  // for the unfinished byte-order mark and its exclamation mark: 15. The other rows show that a CR
  // LF, an LF or a CR after the marker goes with the form. Gaps and a whole byte-order mark are
  // dropped in silence.
  const FormsCase cases[] = {
      {.why = "an export with CR LF after each form", .pieces = cleanPieces},
      {.why = "a percent sign in a value", .pieces = {one + "\r\n", remise + "\r\n"}},
      {.why = "a %20 in the form's file name", .pieces = {linked + "\n", linked}},
      {.why = "a UTF-16BE value holding 0x1A and 0x25", .pieces = {utf16 + "\r\n", utf16}},
      {.why = "a binary stream holding %, %%EOF and 0x1A", .pieces = {binary + "\r", one}},
      {.why = "a code 26 after each form, as DOS files joined with copy /b",
       .pieces = {one, two},
       .gaps = {"\x1A", "\x1A"}},
      {.why = "a byte-order mark first", .pieces = {one + "\r\n", two}, .lead = bom},
      {.why = "form feeds and blank lines between forms",
       .pieces = {one + "\r\n", two + "\r\n"},
       .gaps = {"\f\r\n \t\r\n", "\f"}},
      {.why = "junk before, between and after the forms is counted",
       .pieces = {one + "\r\n", two + "\r\n"},
       .gaps = {"-- next --\r\n", "\xEF\xBB!"},
       .lead = "junk",
       .errors = "ATTENTION : 15 OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER\r\n"},
      {.why = "a form without %%EOF ends at its last byte that is not a gap",
       .pieces = {openPiece, two},
       .gaps = {"\r\n\r\n\r\n"},
       .errors = OPEN_PIECE},
      {.why = "a %%EOF inside a value", .pieces = {inValue + "\r\n", two}},
      {.why = "a %FDF- inside a line is not a form's beginning",
       .pieces = {document("voir %FDF-1.2") + "\r\n", two}},
      {.why = "forms joined with nothing between them", .pieces = {one, two, three}},
      {.why = "more gap after a form than the input's buffer holds",
       .pieces = {one + "\r\n", two},
       .gaps = {wide + "\r\n"}},
      {.why = "a form without %%EOF whose gap outgrows the buffer",
       .pieces = {openPiece, two},
       .gaps = {"\r\n" + wide},
       .errors = OPEN_PIECE},
      {.why = "an empty file", .pieces = {}, .errors = NOTHING},
      {.why = "a PDF", .pieces = {}, .lead = pdf, .errors = NOTHING},
  };
  for (const FormsCase& row : cases) {
    std::string input = row.lead;
    // A row may give fewer gaps than pieces, so the index is tested first. The missing ones count
    // as empty, and the forms then stand one right after another.
    for (std::size_t n = 0; n < row.pieces.size(); ++n)
      input += row.pieces[n] + (n < row.gaps.size() ? row.gaps[n] : "");
    expectRun({.why = row.why,
               .files = {{"FORMS.TXT", input}},
               .pieces = row.pieces,
               .errors = row.errors,
               .arguments = mode});
  }
  expectRun({.why = "the same export through the standard input",
             .typed = "\n" + clean,
             .pieces = cleanPieces,
             .errors = "",
             .arguments = mode});
  // Twelve forms without a marker are joined, each ended by the header of the next or by the end
  // of the input. The program names pdf1 to pdf10 and counts two more. The old pdf13 is the first
  // number the cut did not reach, so it is reported as left over.
  std::vector<std::string> twelve;
  std::string openForms;
  std::string tenNamed;
  for (int n = 1; n <= 12; ++n) {
    twelve.push_back(openPiece);
    openForms += open;
    if (n <= 10)
      tenNamed +=
          "ATTENTION : pdf" + std::to_string(n) + ".fdf NE CONTIENT PAS UN FORMULAIRE ENTIER\r\n";
  }
  expectRun({.why = "twelve forms without %%EOF: ten named, and no percent sign blamed",
             .files = {{"FORMS.TXT", openForms}, {"pdf13.fdf", "old"}},
             .pieces = twelve,
             .errors = tenNamed + "ATTENTION : ET 2 AUTRES FICHIERS\r\n" +
                       "ATTENTION : pdf13.fdf VIENT D UN DECOUPAGE PRECEDENT\r\n",
             .arguments = mode});
}

// Exports as real systems write them, in both modes, by name and through
// the standard input: the cut by whole forms follows the forms' syntax, and
// the default cut, cut as ever, names every piece that is not its whole
// form with the true cause.
TEST_F(EndToEndTest, JudgesFormsByTheirSyntax) {
  auto warn = [](int n) {
    return "ATTENTION : pdf" + std::to_string(n) + ".fdf NE CONTIENT PAS UN FORMULAIRE ENTIER\r\n";
  };
  auto noForm = [](int n) {
    return "ATTENTION : pdf" + std::to_string(n) + ".fdf NE CONTIENT AUCUN FORMULAIRE\r\n";
  };
  // Has 17 bytes, with its second percent sign in 11th place. Up to 9 bytes may stand before such
  // a header while both signs stay within the 20 bytes that the default cut takes unread.
  const std::string head = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n";
  const std::string tail = "endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF";
  // A value of pasted text, one of whose lines is a header.
  const std::string pasted = document("Voici l export :\r\n%FDF-1.2\r\nfin");
  const std::string eofInValue = document("fin : %%EOF, suite");
  // An attachment: a whole form in an unfiltered stream that its length steps over.
  const std::string embedded = head + "1 0 obj\r\n<</FDF<</EmbeddedFDFs[2 0 R]>>>>\r\nendobj\r\n" +
                               "2 0 obj\r\n<</Length " + std::to_string(two.size()) +
                               ">>stream\r\n" + two + "\r\nendstream\r\n" + tail;
  // The length is exact: A, the 5 bytes of the marker, CR LF and B make 9. Reading by syntax steps
  // over the marker, while the default cut stops at it and splits the form.
  const std::string eofInStream = head + "1 0 obj\r\n<</FDF<</Fields[]>>>>\r\nendobj\r\n" +
                                  "2 0 obj\r\n<</Length 9>>stream\r\nA%%EOF\r\nB\r\nendstream\r\n" +
                                  tail;
  // An incremental update follows the first %%EOF and ends with a marker of its own. By syntax
  // both belong to one form, but the default cut leaves the old version in one piece and the
  // update in the next.
  const std::string updated =
      one + "\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(Dupond)>>]>>>>\r\n" + tail;
  // Puts 1 MiB of blanks between the form and its update, so whether the form goes on cannot be
  // told from the few bytes after its marker.
  const std::string farUpdate = one + "\r\n" + std::string(1 << 20, ' ') +
                                "\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(Dupond)>>]>>>>\r\n" +
                                tail;
  std::string unclosed = document("Sans (fin");  // a parenthesis no value closes
  // What writers get wrong in values: a path's last backslash, Shift_JIS
  // written raw (0x95 0x5C), UTF-16 written raw (0x04 0x28, an opening
  // parenthesis).
  const std::string backslash = document("C:\\dossier\\");
  // In a PDF string a backslash before a closing parenthesis makes it an ordinary character, so
  // this value never closes. The raw Shift_JIS letter does the same through its second byte, 0x5C.
  // The raw UTF-16 letter instead opens an inner parenthesis that nothing closes.
  const std::string shiftJis = document("\x95\x5C");
  const std::string utf16Raw = document("\xFE\xFF\x04\x28");
  // A whole form pasted in a value, and a long value holding a header line.
  const std::string pastedForm = document("avant\r\n" + two + "\r\n");
  // The header stands at the beginning of a line, as a real one would, but after 150000 bytes of
  // an open value. Reading has to remember over that distance that it is still inside the value.
  const std::string longLog = document(std::string(150000, 'x') + "\r\n%FDF-1.2\r\nsuite");
  // Streams whose length lies: past their own endstream, past the input's
  // end; and one without endstream.
  auto withStream = [&](const std::string& dictionary, const std::string& data) {
    return head + "1 0 obj\r\n<</FDF<</Fields[]>>>>\r\nendobj\r\n2 0 obj\r\n" + dictionary +
           "stream\r\n" + data + tail;
  };
  // The data before endstream is "abc", so a length of 80 leads past this stream's own end and
  // 99999 past the whole input. In both rows the forms are still expected whole and without a
  // warning.
  const std::string pastOwnEnd = withStream("<</Length 80>>", "abc\r\nendstream\r\nendobj\r\n");
  const std::string pastInput = withStream("<</Length 99999>>", "abc\r\nendstream\r\nendobj\r\n");
  // The length is a reference to an object that the form does not hold, and no endstream follows
  // either, so neither of the two says where the data ends. The row expects the form to be named
  // with that cause.
  const std::string noEnd = withStream("<</Length 3 0 R>>", "abc\r\nendobj\r\n");
  // The blank after the code keeps the "b", a hexadecimal digit, out of the escape. In the default
  // cut the scan stops at the code 26 and the tail takes four bytes more. The next piece begins
  // with another byte, so the cut goes on.
  const std::string withCode26 = document("a\x1A b");
  // Three pieces come of this form: the first version, the update up to just past its percent
  // sign, and the rest. All three are named, and both causes are given.
  const std::string updatedPercent =
      one + "\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(50 %)>>]>>>>\r\n" + tail;
  // The count of 12 covers the byte-order mark and five characters of 2 bytes each. It has to be
  // given because every character begins with a NUL.
  const std::string utf16Percent = document(std::string("\xFE\xFF\0T\0V\0A\0 \0%", 12));
  const std::string ALL = "";
  const std::string VALUE = "UN SIGNE % DANS UNE VALEUR COUPE UN FORMULAIRE EN DEUX\r\n";
  const std::string MARKER =
      "UN %%EOF DANS UNE VALEUR OU DES DONNEES BINAIRES COUPE UN FORMULAIRE EN DEUX\r\n";
  const std::string UPDATE =
      "UNE MISE A JOUR SUIT LE %%EOF D UN FORMULAIRE : SON MORCEAU GARDE L ANCIENNE VERSION\r\n";
  const std::string OPEN =
      "UNE VALEUR JAMAIS FERMEE ABIME CE FORMULAIRE : UN LECTEUR PEUT LE REFUSER, "
      "EXPORTEZ-LE DE NOUVEAU\r\n";
  const std::string NO_ENDSTREAM =
      "DES DONNEES BINAIRES SANS endstream ABIMENT CE FORMULAIRE : EXPORTEZ-LE DE NOUVEAU\r\n";
  // Both record numbers of the first row, "0001;" and "0002;", have 5 bytes. The line ends between
  // the records belong to the forms and are not counted.
  const std::string OUTSIDE_10 =
      "ATTENTION : 10 OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER\r\n";
  // One input with what each of the two cuts must say of it. The pieces of the default cut are not
  // listed, because cutByRule works them out from the input.
  struct SyntaxCase {
    const char* why;
    std::string input;
    std::vector<std::string> forms;  // the pieces of the cut by whole forms
    std::string formErrors = "";     // its standard error
    std::string cutErrors = "";      // the default cut's, before the way out
    bool wayOut = false;             // the default cut calls for the cut by whole forms
  };
  // In the row with 16 NULs after a line end, 18 bytes precede the header, so its second percent
  // sign is the 29th byte and cuts the form; after 8 NULs it is the 19th and does no harm. In the
  // row of eleven named pieces, six split forms make pdf1 to pdf12 and the updated one pdf13 and
  // pdf14: ten are named and four counted.
  const SyntaxCase cases[] = {
      {.why = "a record number before each header",
       .input = "0001;" + one + "\r\n0002;" + two + "\r\n",
       .forms = {one + "\r\n", two + "\r\n"},
       .formErrors = OUTSIDE_10,
       .cutErrors = noForm(3)},
      {.why = "a UTF-16 byte-order mark before each header",
       .input = "\xFF\xFE" + one + "\r\n\xFF\xFE" + two,
       .forms = {one + "\r\n", two},
       .formErrors = "ATTENTION : 4 OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER\r\n"},
      {.why = "NUL padding of fixed-size records",
       .input = one + std::string(8, '\0') + two + std::string(8, '\0'),
       .forms = {one, two},
       .formErrors = "ATTENTION : 16 OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER\r\n",
       .cutErrors = noForm(3)},
      {.why = "NUL padding after a line end, which pushes the header lines past the head",
       .input = one + "\r\n" + std::string(16, '\0') + two,
       .forms = {one + "\r\n", two},
       .formErrors = "ATTENTION : 16 OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER\r\n",
       .cutErrors =
           warn(2) + warn(3) + "DES OCTETS ENTRE DEUX FORMULAIRES COUPENT LE SUIVANT EN DEUX\r\n",
       .wayOut = true},
      {.why = "a header line in a value",
       .input = one + "\r\n" + pasted + "\r\n" + two,
       .forms = {one + "\r\n", pasted + "\r\n", two},
       .cutErrors = warn(2) + warn(3) + VALUE,
       .wayOut = true},
      {.why = "a form embedded in a stream",
       .input = embedded + "\r\n" + one,
       .forms = {embedded + "\r\n", one},
       .cutErrors = warn(1) + warn(2) + warn(3) +
                    "UN SIGNE % DANS DES DONNEES BINAIRES COUPE UN FORMULAIRE EN DEUX\r\n" + MARKER,
       .wayOut = true},
      {.why = "a %%EOF in a value",
       .input = eofInValue + "\r\n" + two,
       .forms = {eofInValue + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + MARKER,
       .wayOut = true},
      {.why = "a %%EOF in a stream",
       .input = eofInStream + "\r\n" + two,
       .forms = {eofInStream + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + MARKER,
       .wayOut = true},
      {.why = "an incremental update after the first %%EOF",
       .input = updated + "\r\n" + two,
       .forms = {updated + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + UPDATE,
       .wayOut = true},
      {.why = "an update after 1 MiB of blanks",
       .input = farUpdate + "\r\n" + two,
       .forms = {farUpdate + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + UPDATE,
       .wayOut = true},
      {.why = "a parenthesis no value closes ends at the %%EOF before the next header",
       .input = unclosed + "\r\n" + two + "\r\n" + three,
       .forms = {unclosed + "\r\n", two + "\r\n", three},
       .formErrors = warn(1) + OPEN,
       .cutErrors = warn(1) + OPEN},
      {.why = "a value that ends with a backslash",
       .input = one + "\r\n" + backslash + "\r\n" + two,
       .forms = {one + "\r\n", backslash + "\r\n", two},
       .formErrors = warn(2) + OPEN,
       .cutErrors = warn(2) + OPEN},
      {.why = "Shift_JIS written raw, the last form",
       .input = one + "\r\n" + shiftJis + "\r\n",
       .forms = {one + "\r\n", shiftJis + "\r\n"},
       .formErrors = warn(2) + OPEN,
       .cutErrors = warn(2) + noForm(3) + OPEN},
      {.why = "UTF-16 written raw",
       .input = utf16Raw + "\r\n" + two,
       .forms = {utf16Raw + "\r\n", two},
       .formErrors = warn(1) + OPEN,
       .cutErrors = warn(1) + OPEN},
      {.why = "a whole form pasted in a value",
       .input = pastedForm + "\r\n" + two,
       .forms = {pastedForm + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + warn(3) + VALUE + MARKER,
       .wayOut = true},
      {.why = "a long value that holds a header line",
       .input = longLog + "\r\n" + two,
       .forms = {longLog + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + VALUE,
       .wayOut = true},
      {.why = "a /Length past its own endstream",
       .input = pastOwnEnd + "\r\n" + two,
       .forms = {pastOwnEnd + "\r\n", two}},
      {.why = "a /Length past the input's end",
       .input = pastInput + "\r\n" + two,
       .forms = {pastInput + "\r\n", two}},
      {.why = "a stream without endstream",
       .input = noEnd + "\r\n" + two,
       .forms = {noEnd + "\r\n", two},
       .formErrors = warn(1) + NO_ENDSTREAM,
       .cutErrors = warn(1) + NO_ENDSTREAM},
      {.why = "a code 26 in a value",
       .input = withCode26 + "\r\n" + two,
       .forms = {withCode26 + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + "UN CODE 26 DANS UN FORMULAIRE LE COUPE EN DEUX\r\n",
       .wayOut = true},
      {.why = "an update whose new value holds a percent sign",
       .input = updatedPercent + "\r\n" + two,
       .forms = {updatedPercent + "\r\n", two},
       .cutErrors = warn(1) + warn(2) + warn(3) + VALUE + UPDATE,
       .wayOut = true},
      {.why = "a percent sign in a UTF-16 value",
       .input = one + "\r\n" + utf16Percent + "\r\n" + two,
       .forms = {one + "\r\n", utf16Percent + "\r\n", two},
       .cutErrors = warn(2) + warn(3) + VALUE,
       .wayOut = true},
      {.why = "eleven named pieces and more, then an update that revises a whole one",
       .input = remise + "\r\n" + remise + "\r\n" + remise + "\r\n" + remise + "\r\n" + remise +
                "\r\n" + remise + "\r\n" + updated,
       .forms = {remise + "\r\n", remise + "\r\n", remise + "\r\n", remise + "\r\n",
                 remise + "\r\n", remise + "\r\n", updated},
       .cutErrors = warn(1) + warn(2) + warn(3) + warn(4) + warn(5) + warn(6) + warn(7) + warn(8) +
                    warn(9) + warn(10) + "ATTENTION : ET 4 AUTRES FICHIERS\r\n" + VALUE + UPDATE,
       .wayOut = true},
      {.why = "a percent sign in a value still names its cause",
       .input = one + "\r\n" + remise,
       .forms = {one + "\r\n", remise},
       .cutErrors = warn(2) + warn(3) + VALUE,
       .wayOut = true},
  };
  for (const SyntaxCase& row : cases) {
    for (bool named : {true, false}) {
      // RunCase keeps a bare pointer to this text, so the string must outlive the first call
      // below. In the second call the joined temporary lives until the full expression ends, which
      // is after expectRun has returned.
      std::string how = std::string(row.why) + (named ? ", by name" : ", through standard input");
      std::string typed = named ? "FORMS.TXT\n" : "\n" + row.input;
      // Stays empty when the input comes through the standard input. The check of the directory
      // then allows nothing but the pieces.
      Files files;
      if (named) files = {{"FORMS.TXT", row.input}};
      // The advice repeats the file's name when there is one. For standard input it gives the bare
      // option.
      std::string way = "POUR DES FORMULAIRES ENTIERS : fdfcut --whole-forms" +
                        std::string(named ? " FORMS.TXT" : "") + "\r\n";
      // The default cut must keep its byte rule whatever the syntax says. Its pieces are therefore
      // compared with the rule worked out in memory, and the judgement shows in the warnings
      // alone.
      expectRun({.why = how.c_str(),
                 .files = files,
                 .typed = typed,
                 .pieces = cutByRule(row.input),
                 .errors = row.cutErrors + (row.wayOut ? way : ALL)});
      expectRun({.why = (how + ", by whole forms").c_str(),
                 .files = files,
                 .typed = typed,
                 .pieces = row.forms,
                 .errors = row.formErrors,
                 .arguments = {"--whole-forms"}});
    }
  }
}

// PowerShell 5 writes what it joins in UTF-16LE: no form is seen, and
// both modes say why and what to do.
// Through a pipe, an update stays in its form when its %%EOF ends within
// 16 MiB of the form's end, and is outside the forms past that, whether
// the pipe is written at once or 4 KiB at a time.
TEST_F(EndToEndTest, TheWriteAheadBoundIsOneNumber) {
  const std::string tail =
      "\r\n1 0 obj\r\n<</FDF<</Fields[<</T(nom)/V(Dupond)>>]>>>>\r\n"
      "endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF";
  // 16 MiB, counted in bytes from the end of the form to the end of the update's marker.
  const std::size_t bound = 16u << 20;
  // From the form's end (after its CR LF) to the update's %%EOF's end.
  auto updated = [&](std::size_t distance) {
    // The blanks make up whatever the update's own text leaves of the distance, so its last byte
    // falls exactly there. The distance must be at least tail.size(), or the unsigned subtraction
    // would wrap.
    return one + "\r\n" + std::string(distance - tail.size(), ' ') + tail;
  };
  // The two inputs lie 49000 bytes short of the bound and 49000 bytes beyond it. Distances in
  // between are not tried.
  const std::string inside = updated(bound - 49000);
  const std::string outside = updated(bound + 49000);
  // The outcome must not depend on how the pipe delivers its bytes. At 4 KiB a time, 16 MiB take
  // 4096 writes, which is also why the run is given a longer time limit.
  for (std::size_t chunk : {std::size_t{0}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk == 0 ? "written at once" : "written 4 KiB at a time");
    for (bool within : {true, false}) {
      SCOPED_TRACE(within ? "within the bound" : "past the bound");
      const std::string& form = within ? inside : outside;
      ScopedTempDir dir;
      RunOutcome outcome = runProgram(dir.path(), RunSetup{.typed = "\n" + form + "\r\n" + two,
                                                           .arguments = {"--whole-forms"},
                                                           .feedChunk = chunk,
                                                           .timeoutMs = 60000});
      EXPECT_EQ(outcome.status, 0);
      // Within the bound the blanks and the update stay in the first piece. Past it, that piece
      // ends with the line end after the first marker.
      EXPECT_EQ(readFile("pdf1.fdf"), within ? form + "\r\n" : one + "\r\n");
      // The second form has the same number either way: an update left outside makes no piece of
      // its own.
      EXPECT_EQ(readFile("pdf2.fdf"), two);
      // What stands outside: the update's bytes that are not blanks.
      std::size_t counted = 0;
      // Counts the update's bytes without its line ends and blanks. The millions of blanks before
      // it are gaps and do not enter the count either.
      for (char byte : tail) counted += byte != '\r' && byte != '\n' && byte != ' ' ? 1 : 0;
      EXPECT_EQ(outcome.errors,
                within ? std::string()
                       : "ATTENTION : " + std::to_string(counted) +
                             " OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER\r\n");
    }
  }
}

// Forms of a few mebibytes, one of them with a value left open, through
// a pipe of a mebibyte: a long form's window is written while its syntax
// is read, and cut back where a form ends in it. The pieces are the forms
// as they were, as from the file by name.
TEST_F(EndToEndTest, LongFormsThroughAPipeAreCutAsByName) {
  // Makes a form of any number of fields, at some 40 bytes each, so 90000 fields give about 3.6
  // million bytes. When `leftOpen` is set, the eighth field ends with a backslash that takes its
  // closing parenthesis away, and the value stays open for the rest of the form.
  auto form = [](std::size_t fields, bool leftOpen) {
    std::string text = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj<</FDF<</Fields[\r\n";
    for (std::size_t n = 0; n < fields; ++n)
      text += n == 7 && leftOpen ? "<</T(x)/V(C:\\dossier\\)>>\r\n"
                                 : "<</T(champ" + std::to_string(n) + ")/V(abcdefghijklmnop)>>\r\n";
    return text + "]>>>>endobj trailer<</Root 1 0 R>>\r\n%%EOF\r\n";
  };
  // The damaged form stands second, so a short and a long form follow it. Both must come out
  // whole, which shows that reading finds its place again after the value that does not close.
  const std::vector<std::string> forms = {form(90000, false), form(70000, true), form(10, false),
                                          form(60000, false)};
  std::string input;
  // Each form brings its own final CR LF, which goes with it into its piece. No byte is left
  // outside, and the damaged form is the one thing to report.
  for (const std::string& each : forms) input += each;
  const std::string named =
      "ATTENTION : pdf2.fdf NE CONTIENT PAS UN FORMULAIRE ENTIER\r\n"
      "UNE VALEUR JAMAIS FERMEE ABIME CE FORMULAIRE : UN LECTEUR PEUT LE REFUSER, "
      "EXPORTEZ-LE DE NOUVEAU\r\n";
  for (bool byName : {true, false}) {
    SCOPED_TRACE(byName ? "by name" : "through a pipe");
    ScopedTempDir dir;
    // Set up for the pipe, with an empty name and then the input. The run by name replaces it
    // after writing the file, and both must give the same messages and pieces.
    RunSetup setup{.typed = "\n" + input, .arguments = {"--whole-forms"}, .timeoutMs = 60000};
    if (byName) {
      writeFile("FORMS.TXT", input);
      setup = RunSetup{.typed = "FORMS.TXT\n", .arguments = {"--whole-forms"}, .timeoutMs = 60000};
    }
    RunOutcome outcome = runProgram(dir.path(), setup);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript, WELCOME + CLOSING);
    EXPECT_EQ(outcome.errors, named);
    // Compares with EXPECT_TRUE on purpose of size: EXPECT_EQ would print both strings on a
    // failure, and these run to megabytes. The number of the piece is reported instead.
    for (std::size_t k = 0; k < forms.size(); ++k)
      EXPECT_TRUE(readFile("pdf" + std::to_string(k + 1) + ".fdf") == forms[k])
          << "piece " << k + 1;
  }
}

// For an input in which no form is seen, the message should tell what the input is. The same
// message is expected of both cuts, without the advice to cut by whole forms, which would not help
// here.
TEST_F(EndToEndTest, NamesWhatAnExportWithoutFormsIs) {
  // Writes the byte-order mark and then a zero byte before or after each byte, by the order asked
  // for. Bytes of 0x80 and above become the characters U+0080 to U+00FF, which suits a header's
  // binary comment.
  auto widen = [](const std::string& text, bool big) {
    std::string wide = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char byte : text) wide += big ? std::string{'\0', byte} : std::string{byte, '\0'};
    return wide;
  };
  const std::string UTF16 =
      "ATTENTION : CE FICHIER EST EN UTF-16 : EXPORTEZ-LE SANS CONVERSION "
      "(cmd /c type OU copy /b, PAS Get-Content)\r\n";
  const std::string XFDF =
      "ATTENTION : CE FICHIER EST EN XFDF (XML), PAS EN FDF : EXPORTEZ LES FORMULAIRES EN FDF\r\n";
  const struct {
    const char* why;
    std::string input;
    std::string errors;
  } cases[] = {
      {"UTF-16LE, as PowerShell 5 joins exports", widen(one + "\r\n" + two, false), UTF16},
      // Joined pieces that each began with CR LF: the first form comes after it.
      {"UTF-16LE that begins with a line end", widen("\r\n" + one + "\r\n" + two, false), UTF16},
      {"UTF-16BE", widen(one, true), UTF16},
      {"XFDF",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\">"
       "<fields><field name=\"nom\"><value>Dupont</value></field></fields></xfdf>\r\n",
       XFDF},
      {"neither", "Bonjour\r\n", "ATTENTION : CE FICHIER NE CONTIENT AUCUN FORMULAIRE FDF\r\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    // The default cut still makes its pieces by the byte rule, even from text it reports as
    // unusable. The cut by whole forms makes none from the same input.
    expectRun({.why = "the default cut",
               .files = {{"FORMS.TXT", row.input}},
               .pieces = cutByRule(row.input),
               .errors = row.errors});
    expectRun({.why = "the cut by whole forms",
               .files = {{"FORMS.TXT", row.input}},
               .pieces = {},
               .errors = row.errors,
               .arguments = {"--whole-forms"}});
  }
}

// The advice is a command to be copied, so a name with blanks or special characters has to be
// quoted for the shell that will read it. The input makes three pieces, the last two being halves
// of one form.
TEST_F(EndToEndTest, TheWayOutQuotesTheName) {
  const std::string input = one + "\r\n" + remise;
  const std::string said =
      "ATTENTION : pdf2.fdf NE CONTIENT PAS UN FORMULAIRE ENTIER\r\n"
      "ATTENTION : pdf3.fdf NE CONTIENT PAS UN FORMULAIRE ENTIER\r\n"
      "UN SIGNE % DANS UNE VALEUR COUPE UN FORMULAIRE EN DEUX\r\n"
      "POUR DES FORMULAIRES ENTIERS : fdfcut --whole-forms ";
  const bool cmd = HOST.helpSwitch != nullptr;  // Windows: cmd reads what is pasted
  struct QuoteCase {
    std::string name;
    std::string posix;
    std::string windows;
  };
  // Nothing is special to a POSIX shell inside single quotes, so $(date) stays text. The
  // apostrophe of the name closes the quotes, is given as \' and opens them again. In double
  // quotes such a shell would run the date command, but cmd takes $(date) as plain text.
  const QuoteCase cases[] = {
      {"mes formulaires.txt", "'mes formulaires.txt'", "\"mes formulaires.txt\""},
      {"l'export $(date).txt", "'l'\\''export $(date).txt'", "\"l'export $(date).txt\""},
  };
  for (const QuoteCase& row : cases) {
    expectRun({.why = row.name.c_str(),
               .files = {{row.name, input}},
               .typed = row.name + "\n",
               .pieces = cutByRule(input),
               .errors = said + (cmd ? row.windows : row.posix) + "\r\n"});
  }
}

// Real documents from public projects, one after another: each piece is
// one of them, its bytes through its last %%EOF and the line end after it.
TEST_F(EndToEndTest, CutsRealDocumentsIntoWholeForms) {
  std::string input;
  std::vector<std::string> pieces;
  for (const char* sample : SAMPLES) {
    std::string bytes = readFile(utf8Path(FDFCUT_TEST_DATA) / sample);
    ASSERT_FALSE(bytes.empty()) << sample;
    // The last marker is sought because a document with updates holds several. The 5 steps over
    // it.
    std::size_t end = bytes.rfind("%%EOF") + 5;
    // CR LF is tried before a single CR or LF. Otherwise a CR alone would be taken and its LF left
    // outside the piece. At the end of the file the comparison meets no bytes and simply fails.
    if (bytes.compare(end, 2, "\r\n") == 0)
      end += 2;
    else if (end < bytes.size() && (bytes[end] == '\n' || bytes[end] == '\r'))
      end += 1;
    // Whatever follows the form must be blanks or line ends. Other bytes would be counted as
    // outside the forms, and the empty standard error expected below would not hold.
    ASSERT_EQ(bytes.find_first_not_of("\r\n \t", end), std::string::npos) << sample;
    pieces.push_back(bytes.substr(0, end));
    input += bytes;
  }
  expectRun({.why = "real documents",
             .files = {{"FORMS.TXT", input}},
             .pieces = pieces,
             .errors = "",
             .arguments = {"--whole-forms"}});
}

}  // namespace
