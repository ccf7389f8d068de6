// libFuzzer target: cuts the fuzz input with the program's own channels and
// extraction, and checks the property that defines the cut. Joined, the
// pieces are the input up to where the cut stopped, followed only by 0x1A
// bytes read past the physical end; the cut stops at the physical end or
// right before a 0x1A; every piece has at least 24 bytes; the kinds that the
// cut finds for the pieces are those that the forms' syntax, read over the
// whole input in memory, gives them. The cut by whole forms makes the
// pieces, the kinds and the count of bytes outside that its rule, applied to
// the whole input in memory, makes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "channels/run_end.h"
#include "channels/text_channel.h"
#include "conversion/form_extractor.h"
#include "conversion/piece_extractor.h"
#include "conversion/piece_name.h"
#include "tests/reference_forms.h"
#include "tests/test_support.h"

using namespace fdfcut;

namespace {

void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "cut property broken: %s\n", what);
    std::abort();
  }
}

std::string slurp(const char* name) {
  std::string bytes;
  int handle = open(name, O_RDONLY);
  require(handle >= 0, "a piece file exists");
  char block[4096];
  for (ssize_t got; (got = read(handle, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  ::close(handle);
  return bytes;
}

std::string scratch;

// Pieces are made in the current directory, so the target works in a
// directory of its own; corpus paths given to the fuzzer must be absolute.
void enterScratchDirectory() {
  scratch = (std::filesystem::temp_directory_path() / "fdfcut-fuzz-XXXXXX").string();
  require(mkdtemp(scratch.data()) != nullptr, "a scratch directory");
  require(chdir(scratch.c_str()) == 0, "the scratch directory can be entered");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool entered = (enterScratchDirectory(), true);
  (void)entered;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    int handle = open("input.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    require(handle >= 0 && write(handle, data, size) == static_cast<ssize_t>(size),
            "the input is written");
    ::close(handle);
  }

  takeError();
  TextChannel channel;
  bind(channel, "input.txt");
  openForReading(channel);
  require(takeError() == 0, "the input opens");
  TextChannel output;
  std::string joined;
  std::vector<std::string> pieces;
  PieceJudge judge;
  CutSurvey cutSurvey;
  for (std::uint32_t number = 1; !atEnd(channel);) {
    for (std::uint32_t made = extractPieces(channel, number, output, judge, cutSurvey); made > 0;
         --made, ++number) {
      std::string name = pieceName(number);
      std::string piece = slurp(name.c_str());
      require(piece.size() >= 24, "every piece has at least 24 bytes");
      joined += piece;
      pieces.push_back(piece);
      unlink(name.c_str());
    }
  }
  endJudging(judge, cutSurvey, peekBytes(channel, 1).empty());
  close(channel);
  require(takeError() == 0, "no channel error");
  std::vector<PieceKind> kinds = reference::pieceKinds(std::string(input), pieces);
  std::uint32_t wholeKinds = 0;
  for (PieceKind kind : kinds) wholeKinds += kind == PieceKind::WholeForm ? 1 : 0;
  require(cutSurvey.wholeForms == wholeKinds, "as many whole pieces as the syntax makes");
  for (const auto& [number, kind] : cutSurvey.named)
    require(kinds[number - 1] == kind, "each named piece of the kind the syntax makes it");

  std::size_t taken = std::min(joined.size(), size);
  require(joined.compare(0, taken, input.substr(0, taken)) == 0, "pieces hold the input");
  require(joined.find_first_not_of('\x1A', taken) == std::string::npos,
          "only 0x1A follows the input");
  require(taken == size || input[taken] == '\x1A', "the cut stops only at an end");
  require(joined.size() == taken || taken == size, "0x1A is added only past the end");

  reference::WholeForms expected = reference::wholeForms(std::string(input));
  bind(channel, "input.txt");
  openForReading(channel);
  CutSurvey survey;
  cutWholeForms(channel, output, survey);
  close(channel);
  require(takeError() == 0, "no channel error in the cut by whole forms");
  require(survey.pieces == expected.pieces.size(), "as many forms as the rule finds");
  for (std::uint32_t n = 1; n <= survey.pieces; ++n) {
    std::string name = pieceName(n);
    require(slurp(name.c_str()) == expected.pieces[n - 1], "each form as the rule makes it");
    unlink(name.c_str());
  }
  std::uint32_t whole = 0;
  for (bool closed : expected.whole) whole += closed ? 1 : 0;
  require(survey.wholeForms == whole, "the forms with their end marker");
  require(survey.bytesOutside == expected.outside, "the bytes outside the forms");
  return 0;
}
