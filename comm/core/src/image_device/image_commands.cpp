/*
 * Runs image-device commands in two ways. image_exchange sends a message through the task's
 * manager as a TaskCommand request, and check_transmission opens its own TCP connection and sends
 * the check command. Both build the message with build_image_message and wrap it with
 * build_image_frame. Both hand the answer to check_image_frame and parse_image_message from
 * image_frames. The manager path takes its sequence number from the ManagerBlock and finds the
 * answer in the reply area behind a two-byte length. The direct path uses kDirectCheckSequence,
 * appends CRC and CR itself, and compares the answer's CRC before parsing.
 */
#include "image_device/image_commands.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "commands/command_template.h"
#include "plclink/codes.h"
#include "plclink/transport.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "records/frame_sequence.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = '\r';
// The reply area starts with this little-endian length, which counts the frame plus its CRC and
// CR.
constexpr std::size_t kAnswerLengthBytes = 2;
constexpr std::size_t kCrcChars = 4;
constexpr int kStationNone = 0;

// The frame of an answer in the reply area: a 16-bit length of the frame
// with its CRC and CR, then the frame.
int answer_frame(std::span<const char> reply, std::span<const char>& frame) {
  const auto low = static_cast<std::uint8_t>(reply[0]);
  const auto high = static_cast<std::uint8_t>(reply[1]);
  // Little-endian: bytes 0x12, 0x00 give 18, so the frame is the 13 characters after the two
  // length bytes, with the five trailer characters dropped.
  const std::size_t length = low | high << 8;
  // A length below the trailer would make the frame size wrap, and a length past the reply area
  // would read beyond it; both count as a bad reply.
  if (length < kImageTrailer || length > reply.size() - kAnswerLengthBytes) return kErrBadReply;
  frame = reply.subspan(kAnswerLengthBytes, length - kImageTrailer);
  return kOk;
}

}  // namespace

int image_exchange(OpenRecord& open, const ImageRequest& request, std::span<std::uint8_t> out,
                   std::size_t& out_length) {
  // Cleared first so every early return leaves a length of 0.
  out_length = 0;
  TaskCommand command(open);
  // Errors after this point go through set_result, whose value the function returns.
  if (command.status() != kOk) return command.status();
  std::array<std::uint8_t, kImageMessageMost> message{};
  // A one-word selector list; parse_image_message later insists on a count of 1 in the answer.
  const std::uint16_t selector[] = {request.selector};
  const int message_length =
      build_image_message(message, request.command, selector, request.type, request.data);
  if (message_length < 0) return command.set_result(kErrBadArgument);
  ManagerBlock* block = manager_block(static_cast<std::int16_t>(manager_of_task(open.task_number)));
  if (block == nullptr) return command.set_result(kErrTaskNotOpen);
  // The number advanced here goes into the frame and is checked again against the answer's number
  // in check_image_frame.
  const std::uint16_t sequence = advance_frame_sequence(*block);

  command.new_request(kStationNone, kRequestImage);
  RequestRecord& record = command.request();
  // The frame is built straight into the request record's data; build_image_frame gives -1 when
  // the stuffed message does not fit.
  const int frame_length =
      build_image_frame(record.data, sequence,
                        {message.data(), static_cast<std::size_t>(message_length)});
  if (frame_length < 0) return command.set_result(kErrBadArgument);
  // Only the frame's bytes are sent.
  record.data_length = static_cast<std::int16_t>(frame_length);
  if (command.send(REQ_IMAGE) != kOk) return command.result();

  // The answer is read into the same record data, overwriting the request frame; a negative count
  // is an error code and is passed through.
  const int copied = QorInterGetData(command.task(), kReplyReadSize, record.data);
  if (copied < 0) return command.set_result(copied);
  std::span<const char> frame;
  if (const int found = answer_frame({record.data, kReplyReadSize}, frame); found != kOk) {
    return command.set_result(found);
  }
  std::size_t length = 0;
  if (const int checked = check_image_frame(frame, sequence, message, length); checked != kOk) {
    return command.set_result(checked);
  }
  // other_type and other_length stay 0, so a file-status command with a selector other than 480 or
  // 512 expects type 0.
  const ImageExpectation expectation{request.command, request.selector};
  return command.set_result(
      parse_image_message({message.data(), length}, expectation, out, out_length));
}

namespace {

// The position after the frame's ending CR (one that no ESC protects), or 0
// while it has not come.
std::size_t frame_end(std::span<const char> bytes) {
  // An ESC skips the byte after it. For example "A", ESC, CR, "B", CR gives 5, because the escaped
  // CR does not end the frame.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kEsc) {
      ++i;
    } else if (bytes[i] == kCr) {
      return i + 1;
    }
  }
  return 0;
}

int check_answer(std::span<const char> answer) {
  // Shortest accepted answer is the 13-character head, and the last byte must be CR.
  if (answer.size() < kImageFrameHead || answer.back() != kCr) return kErrBadReply;
  const std::span<const char> frame = answer.first(answer.size() - kImageTrailer);
  char crc[kCrcChars];
  // The CRC is recomputed over everything before the trailer and compared with the four characters
  // that follow.
  image_frame_crc(frame, crc);
  if (std::memcmp(crc, answer.data() + frame.size(), kCrcChars) != 0) return kErrBadReply;
  std::array<std::uint8_t, kImageMessageMost> message{};
  std::size_t length = 0;
  // Every frame fault, refusals included, collapses to kErrBadReply here.
  if (check_image_frame(frame, kDirectCheckSequence, message, length) != kOk) return kErrBadReply;
  std::size_t data_length = 0;
  // kImageCheck expects type 0 with length 0, so only an empty data item passes; an error answer
  // returns its mapped device code instead.
  return parse_image_message({message.data(), length}, {kImageCheck, kSelectorNone}, {},
                             data_length);
}

}  // namespace

int check_transmission(const char* address, int port, int timeout_ms) {
  constexpr int kPortLast = 0xFFFF;
  // Keeps the port within what the 16-bit cast can hold.
  if (port < 1 || port > kPortLast) return kErrEtherConnect;
  // A negative time-out becomes 0.
  const auto wait = static_cast<std::uint32_t>(std::max(timeout_ms, 0));
  auto socket = platform::TcpSocket::connect(address, static_cast<std::uint16_t>(port), wait);
  // A connect time-out is reported as no reply; any other failure as a connect error.
  if (!socket) return socket.error().code == ETIMEDOUT ? kErrEtherNoReply : kErrEtherConnect;

  std::array<std::uint8_t, kImageMessageMost> message{};
  const std::uint16_t selector[] = {kSelectorNone};
  // One selector and no data: 7 × 2 + 2 = 16 bytes.
  const int message_length = build_image_message(message, kImageCheck, selector, kImageTypeNone, {});
  // Room for the longest frame plus CRC and CR.
  std::array<char, kImageFrameMost + kImageTrailer> frame{};
  const int frame_length = build_image_frame(
      frame, kDirectCheckSequence, {message.data(), static_cast<std::size_t>(message_length)});
  // The CRC goes right after the frame, and the CR goes four characters later.
  image_frame_crc({frame.data(), static_cast<std::size_t>(frame_length)},
                  frame.data() + frame_length);
  frame[static_cast<std::size_t>(frame_length) + kCrcChars] = kCr;
  const std::string_view request(frame.data(), static_cast<std::size_t>(frame_length) + kImageTrailer);
  if (!socket->send_all(request, wait)) return kErrEtherSend;

  // The answer is read until its ending CR; every wait is bounded by the
  // caller's time-out, counted from the send.
  std::array<char, kImageMessageMost> answer{};
  std::size_t received = 0;
  bool closed = false;
  // The clock starts after the send, so the send's own wait does not count against the reading.
  const std::uint32_t start = platform::tick_count();
  while (received < answer.size() && frame_end({answer.data(), received}) == 0) {
    const std::uint32_t spent = platform::ticks_since(start);
    if (spent >= wait) break;
    auto got = socket->receive(
        std::as_writable_bytes(std::span(answer).subspan(received)), wait - spent);
    if (!got) return kErrEtherReceive;
    received += got->bytes;
    closed = got->closed;
    // Stops on a closed connection or on a time-out that brought nothing.
    if (closed || (got->timed_out && got->bytes == 0)) break;
  }
  // Silence is a time-out; a device that hung up gave a (short) answer.
  if (received == 0 && !closed) return kErrEtherNoReply;
  const std::size_t end = frame_end({answer.data(), received});
  // Bytes after the first unescaped CR are ignored; without such a CR the whole received part is
  // checked.
  return check_answer({answer.data(), end == 0 ? received : end});
}

}  // namespace plclink
