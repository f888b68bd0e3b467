// A text frame on the line: the frame goes out with its CR, the reply is
// read up to its CR and stored for the task without its start character
// and station. The check code, the tries and the acceptance of replies are
// the frame rules' part of this exchange and live here as well once they
// are built; lines stay what they are.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "plclink/transport.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr char kFrameEnd = '\r';
constexpr std::size_t kReplyHead = 3;           // start character and station
constexpr std::size_t kStoredReplySize = 2047;  // what a task's reply area receives
constexpr std::size_t kReplyBufferSize = 2050;
constexpr std::string_view kAllStations = "FF";

std::string_view frame_text(const RequestRecord& request) {
  return std::string_view(request.data, ::strnlen(request.data, sizeof request.data));
}

// Frames to all stations, and frames sent with the "no reply" flag, are
// only written.
bool expects_reply(const RequestRecord& request) {
  const std::string_view text = frame_text(request);
  if ((request.flags & kRequestNoReply) != 0) return false;
  return text.size() < 3 || text.substr(1, 2) != kAllStations;
}

}  // namespace

int CCommPort::ReadReply(std::string& reply, std::uint32_t timeout_ms) {
  std::array<std::byte, kReplyBufferSize> chunk;
  std::uint32_t last_byte = platform::tick_count();
  for (;;) {
    const std::uint32_t waited = platform::ticks_since(last_byte);
    if (waited >= timeout_ms) return reply.empty() ? kErrNoReply : kErrReplyCut;
    const int got = line_->receive(chunk, timeout_ms - waited);
    if (got < 0) return got;
    if (got == 0) continue;
    last_byte = platform::tick_count();
    for (int i = 0; i < got; ++i) {
      const char c = static_cast<char>(chunk[static_cast<std::size_t>(i)]);
      if (reply.empty() && c == kFrameEnd) continue;  // the end of something earlier
      if (reply.size() >= kReplyBufferSize - 1) return kErrReplyTooLong;
      reply += c;
      if (c == kFrameEnd) return kOk;
    }
  }
}

int CCommPort::ExecText(const RequestRecord& request) {
  if (line_ == nullptr) return kOk;  // nothing is sent on a port without a line
  const int task = request.task_number;
  std::string frame(frame_text(request));
  frame += kFrameEnd;

  line_->flush();
  if (const int sent = line_->send(std::as_bytes(std::span<const char>(frame))); sent != kOk) {
    return sent;
  }
  log_.write(task, kLogSent, frame);
  if (!expects_reply(request)) return kOk;

  std::string reply;
  const std::uint64_t timeout_ms = std::uint64_t{port_.timeout} * 1000u;
  const int read = ReadReply(reply, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                        timeout_ms, platform::kInfinite - 1)));
  if (!reply.empty()) log_.write(task, kLogReceived, reply);
  if (read != kOk) return read;

  char stored[kStoredReplySize] = {};
  if (reply.size() > kReplyHead) {
    std::memcpy(stored, reply.data() + kReplyHead,
                std::min(reply.size() - kReplyHead, kStoredReplySize));
  }
  QorInterSetData(task, static_cast<std::int32_t>(kStoredReplySize), stored);
  return kOk;
}

}  // namespace commmanager
