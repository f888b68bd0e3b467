/*
 * An in-memory board peer for tests: every FakeBoard that fake_boards makes shares one
 * FakeBoardState, so a test scripts the state and then inspects it through any of them. Each call
 * records its request first. Queued error codes for an op are used before anything else. A write
 * loads the next queued reply as pending data, and later reads return that data with the last
 * write's sequence, unless stale reads are still queued.
 */
#include "boarddriver/fake_board.h"

namespace boarddriver {
namespace {

bool is_write(BoardOp op) {
  return op == BoardOp::comm_write || op == BoardOp::data_write || op == BoardOp::memory_write ||
         op == BoardOp::comm_write_read;
}

bool is_read(BoardOp op) {
  return op == BoardOp::comm_read || op == BoardOp::data_read || op == BoardOp::memory_read;
}

}  // namespace

BoardAnswer FakeBoard::call(const BoardRequest& request) {
  FakeBoardState& s = *state_;
  s.requests.push_back(request);
  // Open fails only when the board is absent, and in that case no queued code for open is used up.
  if (request.op == BoardOp::open && !s.present) return answer_with_code(kCodeNoBoard);
  BoardAnswer answer;
  // A queued 0 is used up like any other code and lets that call go on normally.
  if (auto it = s.codes.find(request.op); it != s.codes.end() && !it->second.empty()) {
    answer.code = it->second.front();
    it->second.pop_front();
  }
  if (answer.code != 0) return answer;
  if (request.op == BoardOp::open) answer.unit = s.unit;
  if (is_write(request.op)) {
    s.last_sequence = request.sequence;
    // Each write clears the pending data, so after a write with no queued reply, reads return
    // empty data.
    s.pending.clear();
    if (!s.replies.empty()) {
      s.pending = s.replies.front();
      s.replies.pop_front();
    }
    if (request.op == BoardOp::comm_write_read) answer.data = s.pending;
  }
  if (is_read(request.op)) {
    answer.sequence = s.last_sequence;
    if (s.stale_reads > 0) {
      --s.stale_reads;
      // A stale read reports kFakeStaleSequence in place of the last write's sequence, and each
      // such read counts stale_reads down by one.
      answer.sequence = kFakeStaleSequence;
    }
    answer.data = s.pending;
  }
  if (request.op == BoardOp::pclink_read) answer.data = s.pclink;
  return answer;
}

PeerFactory fake_boards(std::shared_ptr<FakeBoardState> state) {
  return [state](BoardFamily, int) { return std::make_unique<FakeBoard>(state); };
}

}  // namespace boarddriver
