// A board for tests, scripted from a state the test keeps: whether the
// board is there, the code each operation answers, the PLC's answer to
// each written frame, reads whose answer keeps an old sequence number, and
// the PC-link data. It records every request.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boarddriver/board_peer.h"

namespace boarddriver {

// The sequence number of a stale answer: one no write ever carries.
inline constexpr std::uint16_t kFakeStaleSequence = 0xFFFF;

struct FakeBoardState {
  bool present = true;  // open finds the board
  std::uint16_t unit = 0x0101;
  // Codes answered by operation, in order; 0 once a list is used up.
  std::map<BoardOp, std::deque<int>> codes;
  std::deque<std::string> replies;  // the answer to each written frame, in order
  int stale_reads = 0;              // the next reads answer kFakeStaleSequence
  std::string pclink;               // both PC-link areas, as a read brings them
  std::vector<BoardRequest> requests;
  // The board's side of the last write.
  std::uint16_t last_sequence = 0;
  std::string pending;
};

class FakeBoard final : public BoardPeer {
 public:
  explicit FakeBoard(std::shared_ptr<FakeBoardState> state) : state_(std::move(state)) {}
  BoardAnswer call(const BoardRequest& request) override;

 private:
  std::shared_ptr<FakeBoardState> state_;
};

// Every board, of either family, is the fake of `state`.
PeerFactory fake_boards(std::shared_ptr<FakeBoardState> state);

}  // namespace boarddriver
