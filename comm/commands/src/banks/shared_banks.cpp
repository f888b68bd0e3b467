#include "shared_banks.h"

#include <cstdio>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "plclink/shared_memory.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

constexpr std::size_t kLongFrameLimit = 2048;
// Check code and CR; with "&" before the CR when more frames follow.
constexpr std::size_t kTailLast = 3;
constexpr std::size_t kTailMore = 4;
constexpr unsigned kHighestElement = 0xFFFF;
// What the answers repeat of a read's and a write's command.
constexpr std::string_view kReadEcho = "37";
constexpr std::string_view kWriteEcho = "38";
// A bank stopped through the record's cancel word: told apart from the
// PLC's "more frames" inside the loop, reported as -10100 after it.
constexpr int kStoppedByCancelWord = 1;

bool known_type(int type) { return type == 0 || type == 1 || type == 14 || type == 15; }
int element_chars(int type) { return type == 1 || type == 14 ? 2 : 4; }

std::string element_text(std::uint16_t value, int chars) {
  char text[8];
  if (chars == 2) {
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  } else {
    MP_bin2asc(static_cast<std::int16_t>(value), text);
    text[4] = 0;
  }
  return text;
}

// The dialog as the frame loop of one bank sees it: the user's cancel is
// looked at after each frame; the bar moves by banks, not frames.
struct BankWindow {
  CommandProgress* progress;
  bool cancel_asked() { return progress->cancel_asked(); }
  void advance(int) {}
};

class BankRun {
 public:
  BankRun(TaskCommand& command, const BankTransfer& transfer, CommandProgress* progress)
      : command_(command),
        open_(command.open()),
        t_(transfer),
        window_{progress},
        long_frames_(station_takes_long_frames(open_, transfer.station)),
        start_(start_character(long_frames_)) {}

  // One attempt at `bank`, whose elements begin at `position` of the data.
  int attempt(int bank, std::size_t position) {
    const std::uint16_t first = t_.first[bank];
    const std::uint16_t count = t_.count[bank];
    const std::string request =
        bank_request(t_.write, start_, t_.station, t_.type, t_.unit, bank, first, count);
    FrameLoopOptions options{t_.station, false, true};
    options.pump_after_last = false;
    BankWindow* window = window_.progress != nullptr ? &window_ : nullptr;
    std::int16_t cancel_after_first = 0;
    // Before a further frame: the record's cancel word stops the bank.
    const auto stopped = [&]() -> std::optional<int> {
      if (cancel_after_first != 0) return kStoppedByCancelWord;
      if (open_.cancel == 1) {
        plclink::abort_answer(open_, t_.station);
        return kStoppedByCancelWord;
      }
      return std::nullopt;
    };

    int result = plclink::kOk;
    if (!t_.write) {
      std::uint16_t* next = t_.data + position;
      std::uint16_t* const last = next + count - 1;
      result = run_frame_loop(command_, window, options, [&](int frame) {
        int sent = plclink::kOk;
        if (frame == 0) {
          sent = send_frame(command_, t_.station, request, plclink::kRequestOneTry);
        } else {
          if (const auto stop = stopped()) return *stop;
          sent = send_next_part(command_, t_.station, start_, plclink::kRequestOneTry);
        }
        if (sent != plclink::kOk) return sent;
        const std::string_view reply = command_.read_reply();
        if (const int checked = check_bank_part(reply, frame == 0, element_chars(t_.type),
                                                static_cast<std::size_t>(last + 1 - next));
            checked != plclink::kOk) {
          return checked;
        }
        next = plclink::Parse37Reply(command_.request(), t_.type, next, last);
        if (frame == 0) cancel_after_first = open_.cancel;
        const int part = command_.result();
        // The PLC's last part must have filled the bank's elements.
        if (part == plclink::kOk && next != last + 1) return plclink::kErrBadReply;
        return part;
      });
    } else {
      const std::vector<std::string> frames = bank_write_frames(
          request, request.substr(0, 3),
          std::span<const std::uint16_t>(t_.source + position, count), element_chars(t_.type),
          long_frames_ ? kLongFrameLimit : plclink::kFrameLimit);
      result = run_frame_loop(command_, window, options, [&](int frame) {
        const auto index = static_cast<std::size_t>(frame);
        if (index >= frames.size()) return plclink::kErrBadReply;
        if (frame > 0) {
          if (const auto stop = stopped()) return *stop;
        }
        const int sent = send_frame(command_, t_.station, frames[index], plclink::kRequestOneTry);
        if (sent != plclink::kOk) return sent;
        const int reply = command_.classify_reply();
        if (frame == 0) cancel_after_first = open_.cancel;
        const bool last = index + 1 == frames.size();
        // An answer out of step with the frames sent is no answer to them,
        // nor is a last answer that names another command.
        if ((reply == plclink::kOk && !last) || (reply == plclink::kMoreFrames && last)) {
          return plclink::kErrBadReply;
        }
        if (reply == plclink::kOk && !echoes(command_.data(), kWriteEcho)) {
          return plclink::kErrBadReply;
        }
        return reply;
      });
    }
    return result == kStoppedByCancelWord ? command_.set_result(plclink::kMoreFrames) : result;
  }

 private:
  TaskCommand& command_;
  OpenRecord& open_;
  const BankTransfer& t_;
  BankWindow window_;
  bool long_frames_;
  char start_;
};

}  // namespace

std::string bank_request(bool write, char start, int station, int type, int unit, int bank,
                         std::uint16_t first, std::uint16_t count) {
  const std::optional<StationText> name = frame_station(station, false);
  if (!name) return {};
  const unsigned last = (static_cast<unsigned>(first) + count - 1) & kHighestElement;
  char text[40];
  std::snprintf(text, sizeof text, "%c%s#%s%1X%02X%02X%04X%04X", start, name->c_str(),
                write ? "38" : "37", static_cast<unsigned>(type) & 0xFu,
                static_cast<unsigned>(unit) & 0xFFu, static_cast<unsigned>(bank) & 0xFFu,
                static_cast<unsigned>(first), last);
  return text;
}

std::vector<std::string> bank_write_frames(std::string_view request, std::string_view head,
                                           std::span<const std::uint16_t> elements, int chars,
                                           std::size_t limit) {
  std::vector<std::string> frames;
  std::size_t at = 0;
  std::string frame(request);
  const auto room_for = [&](std::size_t text, std::size_t tail) {
    return text + tail < limit ? (limit - tail - text) / static_cast<std::size_t>(chars) : 0;
  };
  for (;;) {
    const std::size_t left = elements.size() - at;
    std::size_t n = room_for(frame.size(), kTailLast);
    const bool all = n >= left;
    if (!all) n = room_for(frame.size(), kTailMore);
    // A frame that cannot carry one element would never end the bank.
    if (!all && n == 0) return {};
    if (all) n = left;
    for (std::size_t i = 0; i < n; ++i) frame += element_text(elements[at + i], chars);
    at += n;
    if (!all) frame += '&';
    frames.push_back(std::move(frame));
    if (all) return frames;
    frame.assign(head);
  }
}

int check_bank_part(std::string_view reply, bool first, int chars, std::size_t room) {
  if (!reply.empty() && reply[0] == kErrorMark) return plclink::kOk;
  if (first && !echoes(reply, kReadEcho)) return plclink::kErrBadReply;
  // A later part that begins with "$" would be taken for a first one.
  if (!first && !reply.empty() && reply[0] == kSuccessMark) return plclink::kErrBadReply;
  const std::string_view data = plclink::part_data(reply, first ? 1 + kReadEcho.size() : 0);
  const auto width = static_cast<std::size_t>(chars);
  if (width == 0 || data.size() % width != 0 || data.size() / width > room) {
    return plclink::kErrBadReply;
  }
  return plclink::kOk;
}

int transfer_banks(OpenRecord& open, const BankTransfer& t) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const bool has_data = t.write ? t.source != nullptr : t.data != nullptr;
  if (!known_type(t.type) || t.map == nullptr || t.first == nullptr || t.count == nullptr ||
      !has_data) {
    return plclink::kErrBadArgument;
  }
  int selected = 0;
  for (int bank = 0; bank < kBankCount; ++bank) {
    if (t.map[bank] == 0) continue;
    ++selected;
    // Every bank is checked before the first is sent: a bank that cannot
    // be asked for must not end the call half done.
    if (t.count[bank] < 1 ||
        static_cast<unsigned>(t.first[bank]) + t.count[bank] - 1 > kHighestElement) {
      return plclink::kErrBadArgument;
    }
  }
  if (selected == 0 || bank_request(t.write, kStartNormal, t.station, 0, 0, 0, 0, 1).empty()) {
    return plclink::kErrBadArgument;
  }

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  CommandResources resources;
  std::optional<CommandProgress> progress;
  const int message_id = t.write ? kStrWordWriteMessage : kStrWordReadMessage;
  if (t.show_progress) {
    const CommandProgress::Texts texts = t.write
        ? CommandProgress::Texts{kStrWordWriteTitle, kStrWordWriteMessage}
        : CommandProgress::Texts{kStrWordReadTitle, kStrWordReadMessage};
    progress.emplace(open, resources, texts, selected, true);
  }
  BankRun run(command, t, progress ? &*progress : nullptr);

  std::size_t position = 0;
  int done = 0;
  for (int bank = 0; bank < kBankCount; ++bank) {
    if (t.map[bank] == 0) continue;
    if (progress) {
      char bank_text[8];
      std::snprintf(bank_text, sizeof bank_text, " [%02X]", bank);
      progress->set_message(command_string(message_id) + bank_text);
    }
    int result = plclink::kOk;
    for (int attempt = 1; attempt <= kBankAttempts; ++attempt) {
      result = run.attempt(bank, position);
      // A cancel ends the call (the loop ended the answer already); a
      // station that does not answer would not answer the next try.
      if (result == plclink::kOk || result == plclink::kErrCancelled ||
          result == plclink::kErrNoReply) {
        break;
      }
      // The station's side is ended before the bank goes out again.
      if (attempt < kBankAttempts) plclink::abort_answer(open, t.station);
    }
    if (result != plclink::kOk) return command.set_result(result);
    position += t.count[bank];
    ++done;
    if (progress) {
      progress->advance(done);
      // After the last bank the transfer is done whatever the user asks.
      if (done < selected && progress->cancel_asked()) {
        plclink::abort_answer(open, t.station);
        return command.set_result(plclink::kErrCancelled);
      }
    }
  }
  return command.set_result(plclink::kOk);
}

}  // namespace plccmd
