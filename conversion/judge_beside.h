// The judge of the default cut on the side thread, over the input file read
// again at each offset. The main thread then only cuts by the rule, and no
// byte of its buffer is read on another processor: where the two threads
// ran on processors far apart, the main thread's next read into a buffer
// that the other had just read took up to half as long again as the whole
// cut (measured on a virtual machine of 15 processors, 256 MiB of 32 MiB
// forms). The file's own pages are only read by both, which costs nothing
// of the kind. The pieces' warnings are shown once the cut is over, so the
// judge only has to have read as far as the cut by then.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "channels/pending_error.h"
#include "channels/text_channel.h"
#include "conversion/cut_survey.h"

namespace fdfcut {

struct JudgeBeside {
  // What the cut has read so far, for the judge never to read further
  // than the cut: a file that grows meanwhile gives both the same end.
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> ended{false};     // the cut found the physical end
  std::atomic<bool> finished{false};  // the cut reads no more
  std::mutex lock;
  std::condition_variable grew;
  std::uint64_t shownReceived = 0;  // the main thread's copies of what it published
  bool shownEnded = false;
  // The side thread's own while it runs.
  FileHandle handle = NO_FILE;
  std::uint64_t origin = 0;  // the file offset of the input's first byte
  std::uint64_t offset = 0;  // the input offset of the judge's next read
  TextChannel input;
  PieceJudge judge;
  CutSurvey survey;
  int failure = 0;  // a read on the side thread that failed
};

// Starts judging `input` on the side thread, where the host lets a second
// thread read its file at an offset; false, and nothing started, where the
// cut must judge its bytes itself (a pipe, a single processor).
// REQUIRES: input is open and nothing of it was read yet.
bool startJudgingBeside(JudgeBeside& beside, const TextChannel& input);

// Lets the judge read as far as `input` has read.
// REQUIRES, here and below: startJudgingBeside(beside, input) was true.
void noteCutProgress(JudgeBeside& beside, const TextChannel& input);

// Once the cut is over: waits for the judge and takes its judge and survey.
// A read that failed on the side thread is left pending, as a failed read
// of `input`.
void finishJudgingBeside(JudgeBeside& beside, const TextChannel& input, PieceJudge& judge,
                         CutSurvey& survey);

}  // namespace fdfcut
