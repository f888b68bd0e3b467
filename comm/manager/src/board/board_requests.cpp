// CCommPort's requests on a network board: text frames, raw texts and the
// raw frames a board can carry as board sends and receives, random access
// (20), board commands (12), the board timer (11), PC-link reads (25) and
// received data (27). Each board code is logged and turned into the
// request's result.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "board/board_codes.h"
#include "board/board_line.h"
#include "comm_port.h"
#include "frame_check.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/transport.h"
#include "requests/request_text.h"

namespace commmanager {
namespace {

using namespace plclink;
using requests::clear_reply;
using requests::frame_text;
using requests::kRawReplySize;

constexpr std::size_t kFrameHead = 3;  // start character and station
constexpr std::size_t kCheckCodeChars = 2;
constexpr std::size_t kPBoardReplySize = 118;   // what a P-board answer holds
constexpr std::size_t kTextReplySize = 2048;    // a network-H board's text answer
constexpr std::size_t kStoredReplySize = 2047;  // what a task's reply area receives
// A P-board send carries its text's length in one byte.
constexpr std::size_t kPBoardTextMost = 0xFF;
// The characters a board's text carries: printable ones.
constexpr char kFirstTextCharacter = ' ';
constexpr char kLastTextCharacter = '~';
constexpr std::size_t kRandomStoredSize = 2050;
constexpr std::uint8_t kRandomCommand = 0x55;
constexpr std::uint8_t kBoardCommandCode = 0x51;
constexpr std::uint16_t kBinaryArgument = 2;
// A board command's data: characters two to five go to the board; the
// answer's word count is the word at offset 3.
constexpr std::size_t kCommandDataFrom = 1;
constexpr std::size_t kCommandDataSize = 4;
constexpr std::size_t kCommandWordsAt = 3;
constexpr std::size_t kNetworkHCommandLength = 2;
// Random access: the answer's length, fixed or from the data ('T' reads).
constexpr std::size_t kRandomReplySize = 3;
constexpr std::size_t kRandomHeadSize = 4;
// The board timer's two control writes.
constexpr std::uint16_t kTimerFirstArgument = 132;
constexpr std::uint16_t kTimerSecondArgument = 332;
constexpr std::uint16_t kTimerArgument2 = 1;
// PC-link reads: the request's part and what the task receives.
constexpr int kPcLinkAttempts = 3;
constexpr int kPcLinkRetryResult = -29;
constexpr std::size_t kPcLinkLoadSize = 2048 + 2;
constexpr std::size_t kPcLinkFirstSize = 512;
constexpr std::size_t kPcLinkSecondSize = 8192;

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::string_view raw_data(const RequestRecord& request) {
  const auto length = static_cast<std::size_t>(
      std::clamp<int>(request.data_length, 0, static_cast<int>(sizeof request.data)));
  return std::string_view(request.data, length);
}

// The station a frame names ("00".."99", "FF" for all); nothing when its
// station is none of these.
std::optional<std::uint16_t> named_station(std::string_view frame) {
  if (frame.size() < kFrameHead) return std::nullopt;
  const char high = frame[1];
  const char low = frame[2];
  if (high >= '0' && high <= '9' && low >= '0' && low <= '9') {
    return static_cast<std::uint16_t>((high - '0') * 10 + (low - '0'));
  }
  if (high == 'F' && low == 'F') return std::uint16_t{0xFF};
  return std::nullopt;
}

// The station a frame names, else the request's.
std::uint16_t frame_station(const RequestRecord& request, std::string_view frame) {
  return named_station(frame).value_or(
      static_cast<std::uint16_t>(std::max<int>(request.station, 0)));
}

// Whether a raw frame (a raw request's bytes, to which the line would add
// the check code over every byte and CR) goes through the board's text
// send unchanged. The board takes a station and a command text and frames
// it itself, so only a PLC frame whose station the board can address
// goes, with a command of printable characters that fits one send. Binary
// data (a NUL, an ESC pair, any control byte) is no text; a last "&" would
// go as the mark of a continued frame, not as a character under the check
// code.
bool board_carries_raw_frame(std::string_view frame, bool p_board) {
  if (!is_plc_frame(frame) || !named_station(frame) || frame.size() <= kFrameHead) return false;
  const std::string_view command = frame.substr(kFrameHead);
  if (command.size() > (p_board ? kPBoardTextMost : kBoardWriteBufferSize)) return false;
  if (command.back() == kContinueMark) return false;
  return std::all_of(command.begin(), command.end(),
                     [](char c) { return c >= kFirstTextCharacter && c <= kLastTextCharacter; });
}

// What a board sends of a raw text, by the rule of every line: the station
// passes over bytes before the frame's start character and takes the frame
// to its CR. A text that carries its own check code and CR (written as it
// stands, or framed once more on a line, where the station takes the first
// CR) goes without them: the board puts its own on the command.
std::string_view board_raw_text(std::string_view text) {
  std::string_view frame = plc_frame_in(text);
  if (frame.empty()) return text;
  const std::size_t end = frame.find(kFrameEnd);
  if (end == std::string_view::npos) return frame;
  frame = frame.substr(0, end + 1);
  // The check code stands before the CR, or before the "&" of a frame that
  // continues, which the board sends as it stands.
  const bool continued = frame.size() > 1 && frame[frame.size() - 2] == kContinueMark;
  if (continued || frame.size() < kFrameHead + kCheckCodeChars + 1 ||
      test_check_code(frame, false) != kOk) {
    return frame.substr(0, end);
  }
  return frame.substr(0, end - kCheckCodeChars);
}

std::string text_until_nul(std::span<const std::byte> bytes, std::size_t limit) {
  const auto* chars = reinterpret_cast<const char*>(bytes.data());
  const std::size_t room = std::min(limit, bytes.size());
  return std::string(chars, ::strnlen(chars, room));
}

// Stores `room` bytes for the task: `data`, then zeros.
void store(int task, std::span<const std::byte> data, std::size_t room) {
  std::string stored(room, '\0');
  std::memcpy(stored.data(), data.data(), std::min(room, data.size()));
  QorInterSetData(task, static_cast<std::int32_t>(room), stored.data());
}

std::uint16_t word_of(std::string_view data, std::size_t at) {
  if (data.size() < at + 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    (static_cast<unsigned char>(data[at + 1]) << 8));
}

}  // namespace

BoardLine* CCommPort::board_line() const { return line_ != nullptr ? line_->board() : nullptr; }

void CCommPort::LogBoardCode(int task, std::uint16_t flags, int code) {
  char text[48];
  std::snprintf(text, sizeof text, "%s [code:0x%X]", "Error", static_cast<unsigned>(code));
  log_.write(task, flags, std::string_view(text));
}

int CCommPort::BoardSend(const BoardWrite& send, int task, bool binary) {
  log_.write(task, kLogSent | (binary ? kLogBinary : 0), send.data);
  const int code = board_line()->Send(send);
  if (code != kOk) LogBoardCode(task, kLogSent, code);
  return code;
}

int CCommPort::BoardReceive(std::uint16_t operation, std::uint16_t station, std::size_t length,
                            int task, bool binary) {
  BoardLine& board = *board_line();
  const int code = board.Receive(operation, station, length);
  if (code != kOk) {
    LogBoardCode(task, kLogReceived, code);
    return code;
  }
  const auto answer = board.read_buffer();
  if (binary) {
    log_.write(task, kLogBinary, answer.first(std::min(length, answer.size())));
  } else {
    log_.write(task, kLogReceived, std::string_view(text_until_nul(answer, length)));
  }
  return kOk;
}

// The answer that belongs to the last send: received again while the board
// names an older send's sequence or says the answer is not there yet, a
// bounded number of times, so that a board stuck on an old answer cannot
// hold the manager.
int CCommPort::BoardReceiveCurrent(std::uint16_t operation, std::uint16_t station,
                                   std::size_t length, int task, bool binary) {
  for (int call = 0; call < kBoardReadCalls; ++call) {
    const int code = BoardReceive(operation, station, length, task, binary);
    if ((code == kOk || code == boarddriver::kCodeNotAnswered) && board_line()->answer_is_current()) {
      return code;
    }
    if (code != kOk && code != boarddriver::kCodeNotAnswered) return code;
  }
  return boarddriver::kCodeStaleSequence;
}

// The command of a frame (without start character and station) sent as a
// text to `station`, and with `reply` its answer received into the read
// buffer (on a network-H board the answer to this very send): 0 or the
// request's result from the board's code. The frame goes through the
// board's ledger as on every line: it is recorded for its station with its
// sender, a repeat request with nothing of the caller's to ask for is
// refused (kRepeatRefused, nothing sent), and the answer is heard there.
// A board hands each send its own answer, so the frames before it will
// never have theirs; a repeat request whose answer is the one its station
// gave before the frame it asks about (or looks just like it), or one
// that frame cannot have, gets none (kErrNoReply).
int CCommPort::BoardTextExchange(std::string_view frame, std::uint16_t station, bool reply,
                                 int task) {
  const std::string_view text = frame.size() > kFrameHead ? frame.substr(kFrameHead) : "";
  // The frame as the station gets it: the board puts the start character
  // and the station in front of the command.
  const std::string recorded =
      std::string(frame.substr(0, std::min(frame.size(), kFrameHead))) + std::string(text);
  const FrameSender sender{task, frame_role_, new_exchange_number()};
  if (ledger_.refuses(recorded, sender)) return kRepeatRefused;
  BoardWrite send;
  send.operation = board_op::kSendText;
  send.station = station;
  send.data = bytes_of(text);
  if (const int code = BoardSend(send, task, false); code != kOk) {
    return board_request_result(code);
  }
  const LineLedger::Sent sent = ledger_.sent(recorded, sender);
  if (!reply) return kOk;
  BoardLine& board = *board_line();
  const int code =
      board.p_board()
          ? BoardReceive(board_op::kReceiveText, station, kPBoardReplySize, task, false)
          : BoardReceiveCurrent(board_op::kReceiveText, station, kTextReplySize, task, false);
  if (code != kOk || sent.station.empty()) return board_request_result(code);
  const std::string answer =
      recorded.substr(0, kFrameHead) +
      text_until_nul(board.read_buffer(), board.p_board() ? kPBoardReplySize : kTextReplySize);
  const bool whole = answer.back() == kFrameEnd && test_check_code(answer, false) == kOk;
  OwedAnswers& owed = ledger_.owed;
  const bool repeat = whole && asks_answer_again(sent.frame);
  // What a repeat request gets may be the answer the station gave a frame
  // before the one asked about, one the board never handed over: then it
  // is no answer of that frame's.
  const std::uint64_t placed = repeat ? owed.answered(answer, true) : 0;
  const bool before_asked = repeat && (placed == 0 || placed < owed.asked_from(sent.station));
  owed.lost_before(sent.station, sent.number);
  const bool earlier =
      repeat && (before_asked || owed.repeats_answer_before(answer, sent.number));
  if (whole && owed.answered(answer, true) != sent.number) {
    owed.took(answer, sent.number, earlier);
  } else {
    owed.heard(answer, whole);
  }
  return earlier ? kErrNoReply : kOk;
}

int CCommPort::ExecBoardText(const RequestRecord& request, bool raw) {
  BoardLine& board = *board_line();
  const int task = request.task_number;
  const std::string_view frame =
      raw ? board_raw_text(frame_text(request)) : frame_text(request);
  const bool reply = (request.flags & kRequestNoReply) == 0 && (raw || !addressed_to_all(frame));
  const int result = BoardTextExchange(frame, frame_station(request, frame), reply, task);
  if (result != kOk || !reply) return result;
  if (board.p_board()) {
    store(task, board.read_buffer().first(kPBoardReplySize), kPBoardReplySize);
    return kOk;
  }
  const std::string answer = text_until_nul(board.read_buffer(), kTextReplySize);
  store(task, bytes_of(answer), kStoredReplySize);
  return kOk;
}

// A raw frame (50) goes as a text frame when the board can carry it; its
// answer is stored whole, as a raw frame's is on every line (its caller
// reads the answer at offsets counted from the start character): the
// frame's start character and station, then the board's answer. Raw bytes
// (110), and a raw frame the board cannot carry, end with "port kind not
// allowed": nothing is sent, and no earlier answer is left to be read.
int CCommPort::ExecBoardRawFrame(std::uint32_t kind, const RequestRecord& request) {
  BoardLine& board = *board_line();
  const int task = request.task_number;
  const std::string_view frame = raw_data(request);
  if (kind != REQ_ROUTED_RAW || !board_carries_raw_frame(frame, board.p_board())) {
    clear_reply(task);
    return kErrPortKind;
  }
  const bool reply = (request.flags & kRequestNoReply) == 0;
  const int result = BoardTextExchange(frame, frame_station(request, frame), reply, task);
  if (result != kOk || !reply) return result;
  std::string answer(frame.substr(0, kFrameHead));
  const std::size_t room = board.p_board() ? kPBoardReplySize : kTextReplySize;
  answer += text_until_nul(board.read_buffer(), room);
  store(task, bytes_of(answer), kRawReplySize);
  return kOk;
}

int CCommPort::ExecRandom(const RequestRecord& request) {
  BoardLine* board = board_line();
  if (board == nullptr) {  // only a board has random access
    clear_reply(request.task_number);
    return kOk;
  }
  const int task = request.task_number;
  const std::string_view data = raw_data(request);
  std::size_t expected = kRandomReplySize;
  if (data.size() > 1 && data[1] == 'T' && data.size() >= kRandomHeadSize) {
    expected = (data.size() - kRandomHeadSize) / 3 * 2 + kRandomReplySize;
  }
  const auto station = static_cast<std::uint16_t>(std::max<int>(request.station, 0));
  BoardWrite send;
  send.operation = board_op::kSendRandom;
  send.station = station;
  send.command = kRandomCommand;
  send.argument = kBinaryArgument;
  // The data buffer holds 2048 bytes: a longer request is cut there.
  send.data = bytes_of(data.substr(0, kBoardWriteBufferSize));
  if (const int code = BoardSend(send, task, true); code != kOk) return board_request_result(code);
  if (board->p_board()) {
    const int code = BoardReceive(board_op::kReceiveRandom, station, kPBoardReplySize, task, true);
    if (code != kOk) return board_request_result(code);
    store(task, board->read_buffer().first(kPBoardReplySize), kPBoardReplySize);
    return kOk;
  }
  const int code = BoardReceiveCurrent(board_op::kReceiveRandom, station, expected, task, true);
  if (code != kOk) return board_request_result(code);
  store(task, board->read_buffer().first(kRandomStoredSize), kRandomStoredSize);
  return kOk;
}

int CCommPort::ExecBoardCommand(const RequestRecord& request) {
  BoardLine* board = board_line();
  if (board == nullptr) {  // only a board takes board commands
    clear_reply(request.task_number);
    return kOk;
  }
  const int task = request.task_number;
  const std::string_view data = raw_data(request);
  std::array<char, kCommandDataSize> head{};
  if (data.size() > kCommandDataFrom) {
    data.substr(kCommandDataFrom, kCommandDataSize).copy(head.data(), kCommandDataSize);
  }
  const std::size_t expected = 2u * word_of(data, kCommandWordsAt) + 3u;
  const auto station = static_cast<std::uint16_t>(std::max<int>(request.station, 0));
  BoardWrite send;
  send.operation = board_op::kSendCommand;
  send.station = station;
  send.command = kBoardCommandCode;
  send.sub_code = data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
  send.argument = kBinaryArgument;
  const std::string_view sent(head.data(), board->p_board() ? kCommandDataSize : kNetworkHCommandLength);
  send.data = bytes_of(sent);
  log_.write(task, kLogSent | kLogBinary, bytes_of(data));
  if (const int code = board->Send(send); code != kOk) {
    LogBoardCode(task, kLogSent, code);
    return board_request_result(code);
  }
  if (board->p_board()) {
    const int code = BoardReceive(board_op::kReceiveCommand, station, kPBoardReplySize, task, true);
    if (code != kOk) return board_request_result(code);
    store(task, board->read_buffer().first(kPBoardReplySize), kPBoardReplySize);
    return kOk;
  }
  // The answer's length comes from the caller: never past the data buffer.
  const std::size_t length = std::min(expected, kBoardWriteBufferSize);
  const int code = BoardReceiveCurrent(board_op::kReceiveCommand, station, length, task, true);
  if (code != kOk) return board_request_result(code);
  store(task, board->read_buffer().first(length), length);
  return kOk;
}

int CCommPort::ServeBoardTimer(const RequestRecord& request) {
  BoardLine* board = board_line();
  if (board == nullptr) return kOk;  // only a board has a timer
  const int task = request.task_number;
  const std::uint16_t value = word_of(std::string_view(request.data, 2), 0);
  char text[64];
  const auto run = [&](const char* part, std::uint16_t argument) {
    std::snprintf(text, sizeof text, "%s %s [data:%d]", "Set timer", part, value);
    log_.write(task, kLogSent, std::string_view(text));
    const int code = board->ControlWrite(argument, kTimerArgument2, value);
    if (code != kOk) {
      LogBoardCode(task, kLogReceived, code);
      return code;
    }
    log_.write(task, kLogReceived, std::string_view("Normal end"));
    return kOk;
  };
  if (const int code = run("COM", kTimerFirstArgument); code != kOk) {
    return board_request_result(code);
  }
  return board_request_result(run("DAT", kTimerSecondArgument));
}

int CCommPort::ExecBoardPcLink(const RequestRecord& request) {
  BoardLine& board = *board_line();
  const int task = request.task_number;
  int result = kOk;
  for (int attempt = 1; attempt <= kPcLinkAttempts; ++attempt) {
    // The request's part (2048 bytes and the word behind them) into the
    // 2048-byte write buffer: the word does not fit and stays out.
    const auto load = board.write_buffer();
    std::memcpy(load.data(), request.data, std::min(load.size(), kPcLinkLoadSize));
    log_.write(task, kLogSent, std::string_view("PcLink load"));
    const int code = board.PcLinkRead();
    if (code == kOk) {
      log_.write(task, kLogReceived, std::string_view("Normal end"));
      std::array<char, kPcLinkFirstSize> first{};
      std::array<char, kPcLinkSecondSize> second{};
      const auto written = board.write_buffer();
      const auto read = board.read_buffer();
      std::memcpy(first.data(), written.data(), std::min(first.size(), written.size()));
      std::memcpy(second.data(), read.data(), std::min(second.size(), read.size()));
      QorInterSetPcLink(task, static_cast<std::int32_t>(first.size()), first.data(),
                        static_cast<std::int32_t>(second.size()), second.data());
      return kOk;
    }
    LogBoardCode(task, kLogReceived, code);
    result = board_request_result(code);
    if (result != kPcLinkRetryResult) return result;
  }
  return result;
}

int CCommPort::ReadBoardReceivedData(const RequestRecord& request) {
  BoardLine& board = *board_line();
  const int task = request.task_number;
  if (board.p_board()) {
    const int code = BoardReceive(board_op::kReceiveText, 0, kPBoardReplySize, task, false);
    if (code != kOk) return board_request_result(code);
    store(task, board.read_buffer().first(kPBoardReplySize), kPBoardReplySize);
    return kOk;
  }
  const std::string_view frame = frame_text(request);
  const auto load = board.write_buffer();
  std::fill(load.begin(), load.end(), std::byte{0});
  if (frame.size() > kFrameHead) {
    const std::string_view text = frame.substr(kFrameHead, load.size());
    std::memcpy(load.data(), text.data(), text.size());
  }
  const std::uint16_t station = frame_station(request, frame);
  const int code = BoardReceive(board_op::kReceiveText, station, kTextReplySize, task, false);
  if (code != kOk) return board_request_result(code);
  const std::string answer = text_until_nul(board.read_buffer(), kTextReplySize);
  store(task, bytes_of(answer), kStoredReplySize);
  return kOk;
}

}  // namespace commmanager
