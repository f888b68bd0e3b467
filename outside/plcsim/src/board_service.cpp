/*
 * Answers decoded board-driver requests for one connection, either by turning them into text
 * frames on the line or by reading the PLC model directly. answer logs the request and lets the
 * fault script replace it with a board code. It then dispatches on the operation. A communication
 * write builds a framed request, runs it through this service's Channel and keeps the reply body.
 * Later reads hand that body back with the remembered sequence. answered_, pending_,
 * last_sequence_ and stale_ carry this state from a write to the read that follows it.
 */
#include "plcsim/board_service.h"

#include <cstdio>

#include "plcsim/check_code.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {
namespace {

using boarddriver::BoardAnswer;
using boarddriver::BoardOp;
using boarddriver::BoardRequest;
using boarddriver::answer_with_code;

// The start character and station in front of an answer.
constexpr std::size_t kAnswerHead = 3;
// The station by which a board request names every station.
constexpr std::uint16_t kEveryStation = 255;

// The station text of a written frame: every station is "FF", as on a
// line; any other station goes as its last two digits.
std::string station_text_of(std::uint16_t station) {
  if (station == kEveryStation) return std::string(kStationBroadcast);
  char text[4];
  // Station 7 gives "07" and station 123 gives "23"; only 255 maps to the broadcast text.
  std::snprintf(text, sizeof text, "%02u", unsigned{station} % 100u);
  return text;
}

std::string command_of(std::string_view text) {
  const std::size_t mark = text.find('#');
  // Keeps what follows the first '#', so "%01#RDD" gives "RDD"; text without a '#' is kept whole.
  return std::string(mark == std::string_view::npos ? text : text.substr(mark + 1));
}

const char* op_name(BoardOp op) {
  switch (op) {
    case BoardOp::open: return "open";
    case BoardOp::close: return "close";
    case BoardOp::comm_write: return "communication write";
    case BoardOp::comm_read: return "communication read";
    case BoardOp::data_write: return "data write";
    case BoardOp::data_read: return "data read";
    case BoardOp::memory_write: return "command-memory write";
    case BoardOp::memory_read: return "command-memory read";
    case BoardOp::comm_write_read: return "communication write and read";
    case BoardOp::pclink_write: return "PC-link write";
    case BoardOp::pclink_read: return "PC-link read";
    case BoardOp::control_write: return "control write";
    case BoardOp::status_read: return "status read";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// The fault command of a request that carries no text frame.
const char* fault_command(BoardOp op) {
  switch (op) {
    case BoardOp::pclink_read:
    case BoardOp::pclink_write: return "PCLINK";
    case BoardOp::control_write:
    case BoardOp::status_read: return "CONTROL";
    case BoardOp::memory_write:
    case BoardOp::memory_read: return "RANDOM";
    default: return "COMMAND";
  }
}

}  // namespace

BoardService::BoardService(PlcModel& model, FaultScript& faults, FrameLog& log, std::uint32_t id)
    : model_(model), faults_(faults), log_(log), channel_(model, faults, log, id) {}

void BoardService::note(const std::string& text) {
  LogEntry entry;
  entry.channel = channel_.id();
  entry.direction = Direction::received;
  entry.text = text;
  entry.note = "board";
  log_.add(std::move(entry));
}

BoardAnswer BoardService::answer(const BoardRequest& request) {
  // Only the two communication writes carry a text frame; every other operation is logged here
  // instead.
  const bool text = request.op == BoardOp::comm_write || request.op == BoardOp::comm_write_read;
  char head[96];
  std::snprintf(head, sizeof head, "board %u %s station=%u", unsigned{request.board},
                op_name(request.op), unsigned{request.station});
  std::string line = head;
  if (request.op == BoardOp::control_write) {
    // The value is the first two data bytes, low byte first: bytes 0x34 and 0x12 give 0x1234
    // (4660). Data shorter than two bytes gives 0.
    const auto value = request.data.size() >= 2
                           ? static_cast<unsigned>(static_cast<unsigned char>(request.data[0]) |
                                                   (static_cast<unsigned char>(request.data[1]) << 8))
                           : 0u;
    line += " arguments=" + std::to_string(request.arg1) + "," + std::to_string(request.arg2) +
            " value=" + std::to_string(value);
  }
  // A text frame is logged by its channel as the PLC receives it.
  if (!text) note(line);

  const std::string command = text ? command_of(request.data) : fault_command(request.op);
  std::optional<Fault> fault;
  // Open and close never take a fault. Station 0 is passed to the fault script as -1.
  if (request.op != BoardOp::open && request.op != BoardOp::close) {
    fault = faults_.take_board(request.station == 0 ? -1 : request.station, command);
  }
  // A board_code fault is logged and then answered with that code alone, before any frame is
  // written or state is changed.
  if (fault && fault->kind == FaultKind::board_code) {
    note(line + " answered code 0x" + [&] {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(fault->board_code));
      return std::string(hex);
    }());
    return answer_with_code(fault->board_code);
  }

  switch (request.op) {
    case BoardOp::open: {
      BoardAnswer answer;
      answer.unit = kBoardUnitWord;
      return answer;
    }
    case BoardOp::comm_write:
    case BoardOp::comm_write_read: {
      // Set before writing, so a later read reports the stale sequence instead of this request's
      // sequence.
      stale_ = fault && fault->kind == FaultKind::stale_sequence;
      BoardAnswer answer = write_frame(request);
      if (request.op == BoardOp::comm_write_read && answer.code == 0) {
        // The combined operation returns up to read_length characters of the reply at once; substr
        // clamps when the reply is shorter.
        answer.data = pending_.substr(0, request.read_length);
      }
      return answer;
    }
    case BoardOp::data_write:
    case BoardOp::memory_write:
      // No frame goes out, but the write counts as answered with empty data, so a following data
      // or memory read succeeds.
      last_sequence_ = request.sequence;
      stale_ = fault && fault->kind == FaultKind::stale_sequence;
      answered_ = true;
      pending_.clear();
      return BoardAnswer{};
    case BoardOp::comm_read:
    case BoardOp::data_read:
    case BoardOp::memory_read:
      return read_answer(request);
    case BoardOp::pclink_read:
      return pclink_read(request);
    case BoardOp::status_read: {
      BoardAnswer answer;
      // A status read answers read_length zero bytes.
      answer.data.assign(request.read_length, '\0');
      return answer;
    }
    default:
      return BoardAnswer{};
  }
}

BoardAnswer BoardService::write_frame(const BoardRequest& request) {
  last_sequence_ = request.sequence;
  pending_.clear();
  answered_ = false;
  // The frame is '%', the station text and the request data, with the check code added. The
  // channel then handles it exactly like a frame that arrived on the line.
  const std::string frame = add_check_code("%" + station_text_of(request.station) + request.data);
  const Outcome outcome = channel_.handle(frame);
  // A frame the PLC did not answer leaves nothing to read.
  if (!outcome.wire.empty() && outcome.wire.size() > kAnswerHead) {
    // Drops the start character and station, so pending_ holds the rest of the reply frame.
    pending_ = outcome.wire.substr(kAnswerHead);
    answered_ = true;
  }
  return BoardAnswer{};
}

BoardAnswer BoardService::read_answer(const BoardRequest& request) {
  // Reading before any write, or after a frame the PLC left unanswered, gives the not-answered
  // code.
  if (!answered_) return answer_with_code(boarddriver::kCodeNotAnswered);
  BoardAnswer answer;
  // Echoes the last write's sequence unless a stale_sequence fault was taken with that write.
  answer.sequence = stale_ ? kStaleSequence : last_sequence_;
  if (request.op == BoardOp::comm_read) {
    answer.data = pending_.substr(0, request.read_length);
  } else {
    // Data and memory reads return only zero bytes of the asked length.
    answer.data.assign(request.read_length, '\0');
  }
  return answer;
}

BoardAnswer BoardService::pclink_read(const BoardRequest& request) {
  // The link relays and link registers of the line's station, word by word.
  const int station = model_.line_station();
  BoardAnswer answer;
  // Each word goes out low byte first. An odd byte count still adds a whole word, so asking for 3
  // bytes gives 4.
  const auto add_words = [&](Area area, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 2) {
      const std::uint16_t word = model_.word(station, area, static_cast<int>(i / 2));
      answer.data.push_back(static_cast<char>(word & 0xFF));
      answer.data.push_back(static_cast<char>(word >> 8));
    }
  };
  // The counts asked for in arg1 and arg2 are capped at the driver's relay size and register size.
  add_words(Area::L, std::min<std::size_t>(request.arg1, boarddriver::kPcLinkRelayBytes));
  add_words(Area::LD, std::min<std::size_t>(request.arg2, boarddriver::kPcLinkRegisterBytes));
  return answer;
}

}  // namespace plcsim
