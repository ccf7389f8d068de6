#include "conversion/judge_beside.h"

#include <algorithm>
#include <utility>

#include "channels/system_file.h"
#include "conversion/piece_extractor.h"
#include "conversion/side_work.h"

namespace fdfcut {

namespace {

// Reads of a quarter of the buffer: only that much of it becomes resident,
// and the syntax rarely wants more at hand.
constexpr std::size_t READ_BESIDE = CHANNEL_BUFFER_SIZE / 4;

// The judge the side thread's refills serve: one cut at a time.
JudgeBeside* serving = nullptr;

// The side channel's refills: the file's bytes from the judge's offset, as
// far as the cut has read them; past that once the cut reads no more,
// where the syntax still wants a few bytes that the cut did not.
int refillBeside(char* to, std::size_t capacity, std::size_t& got) {
  JudgeBeside& beside = *serving;
  got = 0;
  std::size_t ask = std::min(capacity, READ_BESIDE);
  {
    std::unique_lock<std::mutex> held(beside.lock, std::defer_lock);
    for (;;) {
      // The end first: once it is set, what was received is all there is.
      bool ended = beside.ended.load(std::memory_order_acquire);
      bool finished = beside.finished.load(std::memory_order_acquire);
      std::uint64_t received = beside.received.load(std::memory_order_acquire);
      if (beside.offset < received) {
        ask = static_cast<std::size_t>(std::min<std::uint64_t>(ask, received - beside.offset));
        break;
      }
      if (ended) return 0;
      if (finished) break;
      if (!held.owns_lock()) {
        held.lock();
        continue;  // looked at again under the lock, so that no change is missed
      }
      beside.grew.wait(held);
    }
  }
  int number = readAt(beside.handle, beside.origin + beside.offset, to, ask, got);
  if (number == 0 && got == 0 && beside.offset < beside.received.load()) number = INPUT_CHANGED;
  if (number != 0) {
    // Kept for the main thread, which names the file; the channel sees
    // the end, so that the judge stops at once.
    beside.failure = number;
    got = 0;
    return 0;
  }
  beside.offset += got;
  return 0;
}

// The cut's loop, with the judge alone: the pieces fall where the rule
// puts them, whatever the judge finds.
void judgeAll(void* work) {
  auto& beside = *static_cast<JudgeBeside*>(work);
  openSourceForReading(beside.input, refillBeside, CHANNEL_BUFFER_SIZE);
  for (std::uint32_t pieceNumber = 1;;) {
    if (atEnd(beside.input) || beside.failure != 0) break;
    judgePiece(beside.input, pieceNumber++, beside.judge, beside.survey);
  }
  // The channel's own failures cannot come from this source, but the
  // record is this thread's: nothing must be left in it.
  if (int number = takeError(); number != 0 && beside.failure == 0) beside.failure = number;
}

}  // namespace

bool startJudgingBeside(JudgeBeside& beside, const TextChannel& input) {
  // An LF still to be skipped would move the input's first byte under the
  // judge's feet.
  if (!input.identity.regular || input.skipLineFeed || !readsAtOffsetAlongside() ||
      !besideRunsAlongside())
    return false;
  beside.handle = input.handle;
  beside.origin = input.identity.origin;
  serving = &beside;
  startBeside(judgeAll, &beside);
  return true;
}

void noteCutProgress(JudgeBeside& beside, const TextChannel& input) {
  if (input.received == beside.shownReceived && input.physicalEnd == beside.shownEnded) return;
  beside.shownReceived = input.received;
  beside.shownEnded = input.physicalEnd;
  {
    std::lock_guard<std::mutex> held(beside.lock);
    beside.received.store(input.received, std::memory_order_release);
    beside.ended.store(input.physicalEnd, std::memory_order_release);
  }
  beside.grew.notify_one();
}

void finishJudgingBeside(JudgeBeside& beside, const TextChannel& input, PieceJudge& judge,
                         CutSurvey& survey) {
  noteCutProgress(beside, input);
  {
    std::lock_guard<std::mutex> held(beside.lock);
    beside.finished.store(true, std::memory_order_release);
  }
  beside.grew.notify_one();
  waitBeside();
  serving = nullptr;
  if (beside.failure != 0) {
    noteFailure(beside.failure, Operation::Read,
                input.name.empty() ? Stream::StandardInput : Stream::NamedFile, input.name);
    return;
  }
  judge = std::move(beside.judge);
  survey = std::move(beside.survey);
}

}  // namespace fdfcut
