/*
 * Runs text channels against real files and checks both the bytes that pass and the number left in
 * pendingError. Most tests are tables: a row gives the content or misuse and what must come of it,
 * and SCOPED_TRACE names the row that failed. Since pendingError is shared by all channels and
 * blocks reads and writes while set, the tests take it before going on. Output files are closed
 * before they are read back, because bytes may still sit in the channel's buffer until then.
 */
#include "channels/text_channel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "channels/run_end.h"
#include "tests/test_support.h"

using namespace fdfcut;

namespace {

class TextChannelTest : public testing::Test {
 protected:
  // pendingError outlives a test, so a number left by one would make the next one's channels
  // refuse to open.
  void SetUp() override { takeError(); }
  void TearDown() override { takeError(); }

  // A file of its own each time: an open channel keeps others from
  // rewriting its file on some hosts.
  TextChannel openedOn(const std::string& bytes) {
    std::string name = "in" + std::to_string(++files_) + ".txt";
    writeFile(name, bytes);
    TextChannel channel;
    bind(channel, name);
    openForReading(channel);
    EXPECT_EQ(pendingError, 0);
    return channel;
  }

  ScopedTempDir dir_;
  int files_ = 0;
};

// A script of reads: 'r' is readChar (expect the byte), 'e' is atEnd
// (expect 'T' or 'F').
struct EndCase {
  const char* why;
  std::string content;
  std::string script;
  std::string expected;
};

TEST_F(TextChannelTest, EndOfTextRules) {
  // In "A", 0x1A, "B" the script "ererer" gives F, A, T, 0x1A, F, B: atEnd answers T at the 0x1A
  // although 'B' follows, and reading on gets past it. That literal is split because "\x1AB" would
  // be read as one longer hex escape.
  const EndCase cases[] = {
      {"empty file is at its end at once", "", "ere", "T\x1AT"},
      {"a lone 0x1A counts as the end, is consumed, then the physical end", "\x1A", "erere",
       "T\x1AT\x1AT"},
      {"a read past the end consumes nothing and yields 0x1A again", "AB", "rrrr", "AB\x1A\x1A"},
      {"0x1A in the data is read like any byte",
       "A\x1A"
       "B",
       "ererer",
       "FAT\x1A"
       "FB"},
      {"atEnd consumes nothing", "A", "eeer", "FFFA"},
  };
  for (const EndCase& row : cases) {
    SCOPED_TRACE(row.why);
    TextChannel channel = openedOn(row.content);
    std::string got;
    for (char step : row.script)
      got += step == 'r' ? readChar(channel) : (atEnd(channel) ? 'T' : 'F');
    EXPECT_EQ(got, row.expected);
    EXPECT_EQ(pendingError, 0);
  }
}

TEST_F(TextChannelTest, ReadsEveryByteAcrossBufferRefills) {
  std::string content;
  // As 131 is odd, any 256 bytes in a row hold each value once, so a lost or repeated byte shows.
  // The length needs at least three fills, the last one partial.
  for (std::size_t i = 0; i < CHANNEL_BUFFER_SIZE * 2 + 7; ++i)
    content += static_cast<char>(i * 131 % 256);
  TextChannel channel = openedOn(content);
  // The loop goes by length and not by atEnd, which would answer true at the first 0x1A in the
  // data.
  std::string got;
  while (got.size() < content.size()) got += readChar(channel);
  EXPECT_EQ(got, content);
  EXPECT_TRUE(atEnd(channel));
}

TEST_F(TextChannelTest, MisuseLeavesItsNumber) {
  enum class Start { NeverBound, Bound, Reading, Writing };
  struct MisuseCase {
    const char* why;
    Start start;
    const char* name;
    // This pointer type picks the one-argument overload of openForReading and createForWriting;
    // the lambdas capture nothing, so they convert to it.
    void (*operation)(TextChannel&);
    int number;
  };
  const MisuseCase cases[] = {
      {"open a channel never bound", Start::NeverBound, "", openForReading, NEVER_BOUND},
      {"create a channel never bound", Start::NeverBound, "", createForWriting, NEVER_BOUND},
      {"close a channel never bound", Start::NeverBound, "", close, NOT_OPEN},
      {"close a Closed channel", Start::Bound, "in.txt", close, NOT_OPEN},
      {"readChar on Output", Start::Writing, "out.txt",
       [](TextChannel& c) { EXPECT_EQ(readChar(c), END_OF_TEXT); }, NOT_OPEN_FOR_READING},
      {"atEnd on Closed", Start::Bound, "in.txt", [](TextChannel& c) { EXPECT_TRUE(atEnd(c)); },
       NOT_OPEN_FOR_READING},
      {"readLine on Output", Start::Writing, "out.txt",
       [](TextChannel& c) { EXPECT_EQ(readLine(c, 255), ""); }, NOT_OPEN_FOR_READING},
      {"writeChar on Input", Start::Reading, "in.txt", [](TextChannel& c) { writeChar(c, 'x'); },
       NOT_OPEN_FOR_WRITING},
      {"writeLine on Closed", Start::Bound, "in.txt", [](TextChannel& c) { writeLine(c, "x"); },
       NOT_OPEN_FOR_WRITING},
      {"writeLine never bound", Start::NeverBound, "", [](TextChannel& c) { writeLine(c, "x"); },
       NOT_OPEN_FOR_WRITING},
      {"open a missing file", Start::Bound, "missing.txt", openForReading, HOST.notFound},
      {"open a directory for reading", Start::Bound, "folder", openForReading,
       HOST.directoryAsInput},
      {"create over a directory", Start::Bound, "folder", createForWriting, HOST.directoryAsPiece},
      {"peekBytes on Output", Start::Writing, "out.txt",
       [](TextChannel& c) { EXPECT_TRUE(peekBytes(c, 1).empty()); }, NOT_OPEN_FOR_READING},
      {"writeBytes on Input", Start::Reading, "in.txt", [](TextChannel& c) { writeBytes(c, "x"); },
       NOT_OPEN_FOR_WRITING},
      {"cutBack on Closed", Start::Bound, "in.txt", [](TextChannel& c) { cutBack(c, 0); },
       NOT_OPEN_FOR_WRITING},
      {"writeFromInput from a channel that does not read", Start::Writing, "out.txt",
       [](TextChannel& c) { writeFromInput(c, c, 0, 1); }, NOT_OPEN_FOR_READING},
  };
  writeFile("in.txt", "data");
  std::filesystem::create_directory("folder");
  for (const MisuseCase& row : cases) {
    SCOPED_TRACE(row.why);
    TextChannel channel;
    if (row.start != Start::NeverBound) bind(channel, row.name);
    if (row.start == Start::Reading) openForReading(channel);
    if (row.start == Start::Writing) createForWriting(channel);
    // The preparation must leave no number, or the one checked below might not come from the
    // operation.
    ASSERT_EQ(takeError(), 0);
    row.operation(channel);
    EXPECT_EQ(takeError(), row.number);
    // Rows share in.txt and out.txt, so an open channel is closed before the next row. Closing one
    // that is not open would only leave NOT_OPEN.
    if (channel.mode == ChannelMode::Input || channel.mode == ChannelMode::Output) close(channel);
    takeError();
  }
}

// The span calls that both cuts are built on: what they show, step past,
// write and take back, across the buffer's edge and the input's end.
TEST_F(TextChannelTest, SpanCallsShowStepWriteAndTakeBack) {
  const std::size_t B = CHANNEL_BUFFER_SIZE;
  std::string content;
  for (std::size_t i = 0; i < B + 10; ++i) content += static_cast<char>('a' + i % 26);
  TextChannel input = openedOn(content);
  std::string_view window = peekBytes(input, 5);
  ASSERT_GE(window.size(), 5u);
  EXPECT_EQ(window, std::string_view(content).substr(0, window.size()));
  // When the first fill took B bytes, 2 are left. The next peek moves them to the start and reads
  // the last 10, giving 12 bytes; as that satisfies 7, no empty read follows and physicalEnd stays
  // false.
  skipBytes(input, B - 2);
  // Fewer than asked are left in the buffer: they move to its start and more come.
  window = peekBytes(input, 7);
  EXPECT_EQ(window, std::string_view(content).substr(B - 2));
  EXPECT_FALSE(input.physicalEnd);
  skipBytes(input, window.size() + 100);  // past what was shown: only what was shown
  EXPECT_TRUE(peekBytes(input, 1).empty());
  EXPECT_TRUE(input.physicalEnd);
  EXPECT_EQ(takeError(), 0);

  TextChannel output;
  bind(output, "out.txt");
  createForWriting(output);
  // One byte over DIRECT_SPAN, so the 5 buffered bytes and these 4097 go out together and
  // handedOver becomes 4102. The cut to 4104 then keeps 2 bytes of " tail", and "!" joins them in
  // the buffer.
  std::string large(DIRECT_SPAN + 1, 'L');
  writeBytes(output, "head ");
  writeBytes(output, large);  // from where it lies, after what is buffered
  writeBytes(output, " tail");
  cutBack(output, 5 + large.size() + 2);  // still buffered: dropped at no cost
  writeBytes(output, "!");
  EXPECT_EQ(output.handedOver, 5 + large.size());
  cutBack(output, 3);                    // already in the file: the file is shortened
  // The letters repeat every 26, so offset 26 holds "abc", which lands after the "hea" that the
  // cut left. The input has reached its physical end by now, which does not matter to a read by
  // offset.
  writeFromInput(output, input, 26, 3);  // from the file, wherever the input stands
  close(output);
  close(input);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(readFile("out.txt"), "heaabc");
}

TEST_F(TextChannelTest, PendingErrorStopsReadsAndDropsWrites) {
  TextChannel input = openedOn("AB");
  TextChannel output;
  bind(output, "out.txt");
  createForWriting(output);
  // Any nonzero number will do. Taking 5 back shows that the refused calls put no other in its
  // place, and the 'A' read next shows that they consumed nothing.
  pendingError = 5;
  EXPECT_EQ(readChar(input), END_OF_TEXT);
  EXPECT_TRUE(atEnd(input));
  writeLine(output, "dropped");
  EXPECT_EQ(takeError(), 5);
  EXPECT_EQ(readChar(input), 'A');
  close(output);
  close(input);
  EXPECT_EQ(readFile("out.txt"), "");
}

TEST_F(TextChannelTest, WritesBytesUnchangedAcrossBufferHandOvers) {
  // After the single NUL, the first B - 1 bytes of this text fill the buffer and the other 4 go
  // into the emptied one. The CR, LF and 0x1A bytes would show up any translation or early stop at
  // 0x1A.
  std::string big(CHANNEL_BUFFER_SIZE + 3, '\x1A');
  big[0] = '\r';
  big[CHANNEL_BUFFER_SIZE] = '\n';
  TextChannel output;
  bind(output, "out.txt");
  createForWriting(output);
  writeChar(output, '\0');
  writeLine(output, big);
  writeLine(output, "end");
  writeLine(output);
  close(output);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(readFile("out.txt"), std::string(1, '\0') + big + "\r\nend\r\n\r\n");
}

TEST_F(TextChannelTest, ReadLineTakesUpToTheLimitAndSkipsTheRestOfTheLine) {
  struct LineCase {
    const char* why;
    std::string content;
    std::size_t limit;
    std::string text;
    std::string rest;  // what readChar finds afterwards, up to the physical end
  };
  // In "AB\r\r\nX" the first CR ends the line; the byte after it is another CR, not an LF, so
  // "\r\nX" remains. A lone LF ends nothing, which is why "A\nB" comes back whole.
  const LineCase cases[] = {
      {"CR LF ends the line and is skipped", "NAME.TXT\r\nnext", 255, "NAME.TXT", "next"},
      {"the limit cuts, the rest of the line is skipped", "ABCDEF\r\nX", 3, "ABC", "X"},
      {"a CR without LF is skipped alone", "AB\rCD", 255, "AB", "CD"},
      {"a CR CR keeps the second", "AB\r\r\nX", 255, "AB", "\r\nX"},
      {"an LF alone is part of the text", "A\nB\r\n", 255, "A\nB", ""},
      {"0x1A stops the taking and is not consumed", "AB\x1Aq", 255, "AB", "\x1Aq"},
      {"0x1A stops the skipping too", "ABCD\x1A\r\n", 2, "AB", "\x1A\r\n"},
      {"the physical end stops both", "ABC", 255, "ABC", ""},
      {"an empty line", "\r\nX", 255, "", "X"},
  };
  for (const LineCase& row : cases) {
    SCOPED_TRACE(row.why);
    TextChannel channel = openedOn(row.content);
    EXPECT_EQ(readLine(channel, row.limit), row.text);
    // One read more than the rest: the physical end shows as 0x1A.
    std::string rest;
    for (std::size_t i = 0; i <= row.rest.size(); ++i) rest += readChar(channel);
    EXPECT_EQ(rest, row.rest + END_OF_TEXT);
    EXPECT_EQ(takeError(), 0);
  }
}

// A name that binding must shorten never opens a different file under the
// shortened name.
TEST_F(TextChannelTest, ShortenedNameDoesNotOpen) {
  struct NameCase {
    const char* why;
    std::string typed;
    std::string onDisk;
    int number;
  };
  const NameCase cases[] = {
      {"79 characters open", std::string(79, 'n'), std::string(79, 'n'), 0},
      {"100 characters do not open the file of the first 79", std::string(100, 'n'),
       std::string(79, 'n'), NAME_TOO_LONG_NUMBER},
      {"a NUL does not open the file named by what precedes it", std::string("FORMS.TXT\0.bak", 14),
       "FORMS.TXT", BAD_NAME_NUMBER},
  };
  for (const NameCase& row : cases) {
    SCOPED_TRACE(row.why);
    // The file of the shortened name exists, so an open that tried it would succeed; the expected
    // number can then come only from the fault kept by bind.
    writeFile(row.onDisk, "x");
    TextChannel channel;
    bind(channel, row.typed);
    openForReading(channel);
    EXPECT_EQ(takeError(), row.number);
    EXPECT_EQ(channel.mode, row.number == 0 ? ChannelMode::Input : ChannelMode::Closed);
    if (row.number == 0) close(channel);
    // There is no new bind, so this also shows that the fault outlasts a failed open and that
    // create refuses the name as well.
    createForWriting(channel);
    EXPECT_EQ(takeError(), row.number);
    if (row.number == 0) close(channel);
    std::filesystem::remove(row.onDisk);
  }
}

}  // namespace
