#include "conversion/fdf_syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/reference_forms.h"

using namespace fdfcut;

namespace {

// The forms that the syntax finds, read in windows of `size` bytes (more
// when it asks for more), as the cuts read the channel's buffer.
std::vector<reference::Form> formsInWindows(const std::string& input, std::size_t size) {
  std::vector<reference::Form> forms;
  FdfSyntax syntax;
  std::size_t want = MARKER_LOOKAHEAD;
  while (syntax.offset < input.size()) {
    auto at = static_cast<std::size_t>(syntax.offset);
    std::string_view window = std::string_view(input).substr(at, std::max(size, want));
    bool last = at + window.size() == input.size();
    SyntaxStep step = readSyntax(syntax, window, window.size(), last);
    want = step.event == SyntaxEvent::NeedMore ? static_cast<std::size_t>(step.at) : 0;
    if (step.event == SyntaxEvent::Opening) {
      if (!forms.empty() && step.damage != 0) forms.back().damage.push_back({0, step.damage});
      forms.push_back({.opening = static_cast<std::size_t>(step.at), .closings = {}, .damage = {}});
    }
    if (step.event == SyntaxEvent::Closing) {
      forms.back().closings.push_back(static_cast<std::size_t>(step.at));
      if (step.damage != 0) forms.back().damage.push_back({0, step.damage});
    }
  }
  if (!forms.empty() && damageAtEnd(syntax) != 0)
    forms.back().damage.push_back({0, damageAtEnd(syntax)});
  return forms;
}

std::string describe(const std::vector<reference::Form>& forms) {
  std::string text;
  for (const reference::Form& form : forms) {
    text.append("[").append(std::to_string(form.opening));
    for (std::size_t closing : form.closings) text.append(" ").append(std::to_string(closing));
    int damage = 0;
    for (auto [where, what] : form.damage) damage |= what;
    if (damage != 0) text.append(" broken ").append(std::to_string(damage));
    text.append("] ");
  }
  return text;
}

const std::string HEAD = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n";

TEST(FdfSyntaxTest, SeesOnlyTheMarkersOutsideStringsAndStreams) {
  struct SyntaxCase {
    const char* why;
    std::string input;
    std::vector<std::size_t> openings;
    std::vector<std::size_t> closings;  // of all the forms, in order
  };
  const std::string tail = ">>\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n";
  const std::string plain = HEAD + "1 0 obj<</V(a)" + tail;
  const std::string inValue = HEAD + "1 0 obj<</V(fin %%EOF\r\n%FDF-1.2 (ok) \\) suite)" + tail;
  const std::string hex = HEAD + "1 0 obj<</V<25252545 4F46>" + tail;
  const std::string byLength =
      HEAD + "2 0 obj<</Length 14>>stream\r\n%%EOF\n%FDF-1.2\n\r\nendstream " + "endobj" + tail;
  const std::string wrongLength =
      HEAD + "2 0 obj<</Length 3>>stream\n%%EOF\r\n(%FDF-x\nendstream" + tail;
  // A length that runs past its own endstream, into the next form's stream.
  const std::string pastItsEnd = HEAD + "2 0 obj<</Length 60>>stream\nabc\nendstream" + tail;
  const std::string streamed = HEAD + "3 0 obj<</Length 3>>stream\nxyz\nendstream" + tail;
  // Lengths of other objects: 4 0 R is no length of 4, and 12 not 12 bytes.
  const std::string otherLength =
      HEAD + "2 0 obj<</Length 12 0 R>>stream\n%%EOF)\nendstream" + tail;
  const std::string restart = HEAD + "2 0 obj<</Filter/X>>stream\n%%EOFendstrendstream" + tail;
  // Broken values: the string runs on, and a %%EOF that a header follows
  // ends the form all the same.
  const std::string backslash = HEAD + "1 0 obj<</V(C:\\dossier\\)" + tail;
  const std::string nested = HEAD + "1 0 obj<</V(\xFE\xFF\x04\x28)" + tail;
  const std::string openHex = HEAD + "1 0 obj<</V<4142" + tail;
  const std::string noEndstream = HEAD + "2 0 obj<</Length 5 0 R>>stream\r\nabc" + tail;
  // A whole form pasted in a value, its ) after it, is the value's text.
  const std::string pastedForm = HEAD + "1 0 obj<</V(avant\r\n" + plain + "\r\n)" + tail;
  const std::string nuls = std::string(40, '\0') + plain + std::string(70, '\0') + plain;
  // Plain lines of 65 and 66 bytes, whose blocks a line end or a token
  // crosses, and a /Length inside a block.
  std::string lines = HEAD + "1 0 obj<</Fields[";
  for (int k = 0; k < 20; ++k)
    lines += "<</T(f" + std::to_string(k) + ")/V(" +
             std::string(40 + static_cast<std::size_t>(k % 2), 'a') + ")>>\r\n";
  lines += "]/Length 2>>stream\r\nab\r\nendstream" + tail;
  const std::string indirect =
      HEAD + "2 0 obj<</Length 9 0 R>>stream\n%%EOFendstreamx\nendstream" + tail;
  const std::string update = HEAD + "1 0 obj<</V(a)" + tail + "1 0 obj<</V(b)" + tail;
  const std::string open = HEAD + "1 0 obj<</V(jamais ferme\r\n";
  // A value begun in a block read whole right after a stream, then NULs and
  // a header that is not at a line's start, in a string never closed.
  const std::string afterStream = HEAD + "1 0 obj<</Length 3>>stream\r\nabc\r\nendstream\r\n" +
                                  std::string(200, ' ') + "<</V(" + std::string(100, '\0') +
                                  "%FDF-1.2 pas en debut de ligne";
  // A broken value whose line end the blocks read, then more than a block
  // of blanks and a %%EOF still at the line's start.
  const std::string blanks = HEAD + "1 0 obj\r\n" + std::string(100, ' ') + "<</V(ab\r\n" +
                             std::string(130, ' ') + "%%EOF\r\n";
  const auto closing = [](const std::string& text) { return text.rfind("%%EOF"); };
  const SyntaxCase cases[] = {
      {"a plain form", plain, {0}, {closing(plain)}},
      {"markers in a value", inValue, {0}, {closing(inValue)}},
      {"markers spelt in a hex string", hex, {0}, {closing(hex)}},
      {"markers in a stream stepped over by its length", byLength, {0}, {closing(byLength)}},
      {"a length that does not hold: up to endstream", wrongLength, {0}, {closing(wrongLength)}},
      {"an indirect length: up to endstream", indirect, {0}, {closing(indirect)}},
      {"an update after the first %%EOF", update, {0}, {update.find("%%EOF"), closing(update)}},
      {"a record number and FF FE before each header",
       "0001;" + plain + "\xFF\xFE" + plain,
       {5, 5 + plain.size() + 2},
       {5 + closing(plain), 7 + plain.size() + closing(plain)}},
      {"forms joined with nothing between them",
       plain.substr(0, plain.size() - 2) + plain,
       {0, plain.size() - 2},
       {closing(plain), plain.size() - 2 + closing(plain)}},
      {"a string open at the end runs over a header with no %%EOF before it",
       open + plain,
       {0},
       {open.size() + closing(plain)}},
      {"a length past its own endstream counts for nothing",
       pastItsEnd + streamed,
       {0, pastItsEnd.size()},
       {closing(pastItsEnd), pastItsEnd.size() + closing(streamed)}},
      {"an indirect length", otherLength, {0}, {closing(otherLength)}},
      {"the search for endstream begins again at en", restart, {0}, {closing(restart)}},
      {"a backslash before the closing parenthesis",
       backslash + plain,
       {0, backslash.size()},
       {closing(backslash), backslash.size() + closing(plain)}},
      {"UTF-16 text holding an opening parenthesis",
       nested + plain,
       {0, nested.size()},
       {closing(nested), nested.size() + closing(plain)}},
      {"a hex string never closed, at the input's end", openHex, {0}, {closing(openHex)}},
      {"a stream without endstream",
       noEndstream + plain,
       {0, noEndstream.size()},
       {closing(noEndstream), noEndstream.size() + closing(plain)}},
      {"a whole form pasted in a value", pastedForm, {0}, {closing(pastedForm)}},
      {"a broken value's %%EOF after blanks",
       blanks + plain,
       {0, blanks.size()},
       {closing(blanks), blanks.size() + closing(plain)}},
      {"NULs before the headers",
       nuls,
       {40, 110 + plain.size()},
       {40 + closing(plain), 110 + plain.size() + closing(plain)}},
      {"lines that cross the blocks", lines, {0}, {closing(lines)}},
      {"no form at all", "%PDF-1.4\n%%EOF\n", {}, {}},
      {"a value read in blocks after a stream", afterStream, {0}, {}},
  };
  for (const SyntaxCase& row : cases) {
    SCOPED_TRACE(row.why);
    std::vector<reference::Form> expected = reference::formsOf(row.input);
    std::vector<std::size_t> openings, closings;
    for (const reference::Form& form : expected) {
      openings.push_back(form.opening);
      closings.insert(closings.end(), form.closings.begin(), form.closings.end());
    }
    ASSERT_EQ(openings, row.openings) << "the reference itself";
    ASSERT_EQ(closings, row.closings) << "the reference itself";
    for (bool blocks : {true, false}) {
      useSyntaxBlocks(blocks);
      for (std::size_t size = 1; size <= row.input.size(); ++size)
        ASSERT_EQ(describe(formsInWindows(row.input, size)), describe(expected))
            << "windows of " << size << (blocks ? "" : ", byte by byte");
    }
    useSyntaxBlocks(true);
  }
}

// Inputs made of the syntax's pieces, some longer than a form's budget, read
// in windows of many sizes: the reading in windows and in whole blocks finds
// what the byte-wise reference finds.
TEST(FdfSyntaxTest, WindowsAndBlocksReadAsTheReferenceReads) {
  std::mt19937 random(20261225);
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::string parts[] = {
      "<< /T (field) /V (abcdefghijklmnopqrstuvwxyz 12) >>\r\n",
      "<< /T (x) /V (a(b)c) >>\r\n",
      "(esc \\) \\\\ \\( ok)",
      "(deux\r\nlignes\r\n%FDF-1.2 colle)",
      "<41424344>",
      "<</Length 6>>stream\r\n%%EOF(\r\nendstream\r\n",
      "<</Length 2 0 R>>stream\n)%%EOF\nendstream\n",
      "% un commentaire ( \r\n",
      "%%EOF\r\n",
      "\r\n%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n",
      "0001;%FDF-1.2\r\n",
      "(ouverte ",
      ") ",
      "trailer << /Root 1 0 R >>\r\n",
      std::string(70, ' '),
      "streamx /Lengthy 12 stream\r\nendstream\r\n",
      "(ligne un\r\nligne deux\r\n   trois) ",
      "(fin de ligne\r\n",
      "\r\n  \t",
  };
  for (int round = 0; round < 60; ++round) {
    std::string input = HEAD;
    std::size_t length = round % 10 == 0 ? 70000 : 64 + pick(3000);
    while (input.size() < length) {
      // Mostly plain lines, which the block reading takes whole.
      input += pick(4) != 0 ? parts[0] : parts[pick(std::size(parts))];
    }
    SCOPED_TRACE("round " + std::to_string(round));
    std::string expected = describe(reference::formsOf(input));
    for (std::size_t size : {7ul, 13ul, 64ul, 100ul, 1000ul, 1ul << 20})
      ASSERT_EQ(describe(formsInWindows(input, size)), expected) << "windows of " << size;
  }
}

// Counted 32 bytes at a time with the vector unit, or byte by byte: the
// same count, for every length around the blocks' size.
// A keyword in code that two blocks share, wherever their edge falls in
// it: the run of blocks backs up to its start, so that the byte-wise
// reading sees the whole word. A stream or a length missed would let the
// markers in its data count.
TEST(FdfSyntaxTest, AKeywordAcrossTwoBlocksIsSeen) {
  const std::string tail = ">>\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n";
  const std::string data = "\r\n%%EOF\n%FDF-1.2\n\r\nendstream endobj" + tail;
  for (std::size_t shift = 0; shift < 130; ++shift) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    std::string blanks(64 + shift, ' ');
    // The stream keyword, and the name of its length with its slash.
    for (const std::string& input : {HEAD + "2 0 obj<</Length 14/F 1>>" + blanks + "stream" + data,
                                     HEAD + "2 0 obj<<" + blanks + "/Length 14>>stream" + data}) {
      std::string expected = describe(reference::formsOf(input));
      ASSERT_EQ(expected, describe(formsInWindows(input, input.size())));
    }
  }
}

TEST(FdfSyntaxTest, CountsTheBytesThatAreNotGapBytes) {
  const std::string pattern =
      "ab\r\n \t\f\x1A"
      "cd\xEF\xBB\xBF%(";
  for (std::size_t length = 0; length <= 100; ++length) {
    std::string bytes;
    while (bytes.size() < length) bytes += pattern;
    bytes.resize(length);
    std::uint64_t expected = 0;
    for (char byte : bytes)
      expected += std::string_view("\r\n \t\f\x1A").find(byte) == std::string_view::npos;
    for (bool blocks : {true, false}) {
      useSyntaxBlocks(blocks);
      EXPECT_EQ(countNotGapBytes(bytes), expected)
          << "length " << length << (blocks ? "" : ", byte by byte");
    }
  }
  useSyntaxBlocks(true);
}

TEST(FdfSyntaxTest, TellsWhatAnInputWithoutFormsIs) {
  const std::string little(
      "%\0F\0D\0F\0-\0"
      "1\0",
      12);
  const std::string big(
      "\0%\0F\0D\0F\0-\0"
      "1",
      12);
  const std::string lineEnds("\r\0\n\0", 4);
  struct KindCase {
    const char* why;
    std::string start;
    InputKind kind;
  };
  const KindCase cases[] = {
      {"UTF-16LE with its mark", "\xFF\xFE" + little, InputKind::Utf16},
      {"UTF-16BE with its mark", "\xFE\xFF" + big, InputKind::Utf16},
      {"UTF-16LE without a mark", little, InputKind::Utf16},
      {"a mark, then line ends, then the form", "\xFF\xFE" + lineEnds + lineEnds + little,
       InputKind::Utf16},
      {"XFDF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xfdf xmlns=\"x\">", InputKind::Xfdf},
      {"XFDF after a mark and a line end", "\xEF\xBB\xBF\r\n<?xml version=\"1.0\"?><xfdf>",
       InputKind::Xfdf},
      {"other XML", "<?xml version=\"1.0\"?><html>", InputKind::Other},
      {"a mark before an 8-bit form", "\xFF\xFE%FDF-1.2\r\n", InputKind::Other},
      {"an 8-bit form", "%FDF-1.2\r\n", InputKind::Other},
      {"nothing", "", InputKind::Other},
  };
  for (const KindCase& row : cases) EXPECT_EQ(kindOfInput(row.start), row.kind) << row.why;
}

}  // namespace
