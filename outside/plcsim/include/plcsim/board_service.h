// The simulated PLC behind a network board: answers the board requests of
// one connection (boarddriver/board_peer.h). A communication write carries
// a frame's command for a station; it is run on the PLC model as that
// station's frame and its answer (from the "$" or "!" on, check code and CR
// included) waits for the read, which names the write's sequence number.
// PC-link reads bring the link relays and link registers of the line's
// station; control writes (the board timer) are recorded. Every request
// goes into the frame log; the board faults of the fault script spoil them.
#pragma once

#include <cstdint>
#include <string>

#include "boarddriver/board_peer.h"
#include "plcsim/channel.h"
#include "plcsim/fault_script.h"
#include "plcsim/frame_log.h"
#include "plcsim/plc_model.h"

namespace plcsim {

// The unit word a board answers its open with.
inline constexpr std::uint16_t kBoardUnitWord = 0x0001;
// The sequence number of a stale answer: 0x00FF is what the manager puts in
// place of a sequence when it asks, and no write carries it.
inline constexpr std::uint16_t kStaleSequence = 0x00FF;

class BoardService {
 public:
  BoardService(PlcModel& model, FaultScript& faults, FrameLog& log, std::uint32_t id);
  boarddriver::BoardAnswer answer(const boarddriver::BoardRequest& request);

 private:
  boarddriver::BoardAnswer write_frame(const boarddriver::BoardRequest& request);
  boarddriver::BoardAnswer read_answer(const boarddriver::BoardRequest& request);
  boarddriver::BoardAnswer pclink_read(const boarddriver::BoardRequest& request);
  void note(const std::string& text);

  PlcModel& model_;
  FaultScript& faults_;
  FrameLog& log_;
  Channel channel_;
  std::uint16_t last_sequence_ = 0;
  bool stale_ = false;
  bool answered_ = false;  // a write's answer waits for its read
  std::string pending_;
};

}  // namespace plcsim
