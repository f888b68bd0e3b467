// Network parameters of a link unit ("#L00108"): the caller's header and
// parameter text, split over frames sent one after the other, and the
// unit's answer collected part by part.
#include <cstdio>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "unit_data.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// This station number is addressed by the text "AA".
constexpr int kLinkUnitStation = 1000;
// The eight header bytes become 16 uppercase hexadecimal characters in the first frame.
constexpr std::size_t kHeaderBytes = 8;
// Text that fits the first frame whole, the part the first frame carries
// when it does not, and the part of each further frame.
struct TextSplit {
  std::size_t whole;
  std::size_t first;
  std::size_t further;
};
// A 200-character text in normal frames exceeds 89. The first frame carries 65 characters and '&',
// the second 88 and '&', and the last the remaining 47.
constexpr TextSplit kNormalSplit{89, 65, 88};
constexpr TextSplit kLongSplit{2019, 1995, 2018};
// What the first part of the answer repeats of "#L00108".
constexpr std::string_view kLinkEcho = "L0";
// Skipped in the first answer part: the start character and "L0".
constexpr std::size_t kFirstAnswerSkip = 1 + kLinkEcho.size();
// A write shows its window only from this many further frames on.
constexpr std::size_t kWriteFramesForWindow = 3;

// On-line gives "EE", 1000 gives "AA", and stations 1 to the highest give two digits, so 5 gives
// "05". Anything else has no text.
std::optional<std::string> link_station(int station) {
  if (station == kStationOnLine) return std::string("EE");
  if (station == kLinkUnitStation) return std::string("AA");
  if (station >= 1 && station <= kHighestNumberedStation) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", station);
    return std::string(text);
  }
  return std::nullopt;
}

bool frame_can_carry(std::string_view text) {
  for (const char c : text) {
    // The builder uses '&' to mark a frame that is followed by another, so the text may not
    // contain it, nor any control character.
    if (static_cast<unsigned char>(c) < 0x20 || c == '&') return false;
  }
  return true;
}

}  // namespace

std::optional<LinkParameterFrames> link_parameter_frames(char start, int station,
                                                         const std::uint8_t* header,
                                                         std::string_view text) {
  const auto name = link_station(station);
  if (!name || header == nullptr || !frame_can_carry(text)) return std::nullopt;
  const TextSplit split = start == kStartLong ? kLongSplit : kNormalSplit;
  LinkParameterFrames out;
  // The transfer counts as a write when "WDD" appears anywhere in the text.
  out.write = text.find("WDD") != std::string_view::npos;
  std::string first(1, start);
  first += *name;
  first += "#L00108";
  char hex[3];
  for (std::size_t i = 0; i < kHeaderBytes; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", header[i]);
    first += hex;
  }
  // A text that fits whole goes in a single frame with no '&'.
  if (text.size() <= split.whole) {
    out.frames.push_back(first + std::string(text));
    return out;
  }
  first.append(text.substr(0, split.first));
  first += '&';
  out.frames.push_back(std::move(first));
  std::size_t at = split.first;
  // Further frames repeat the start character and station text but not "#L00108" or the header.
  while (at < text.size()) {
    const std::size_t n = std::min(split.further, text.size() - at);
    std::string frame(1, start);
    frame += *name;
    frame.append(text.substr(at, n));
    at += n;
    if (at < text.size()) frame += '&';
    out.frames.push_back(std::move(frame));
  }
  return out;
}

int collect_link_answer(std::string& collected, std::string_view reply, bool first) {
  // A refusal is taken from any part, first or later.
  if (!reply.empty() && reply[0] == kErrorMark) return plclink::plc_error_result(reply);
  if (first && !echoes(reply, kLinkEcho)) return plclink::kErrBadReply;
  const std::string_view data = plclink::part_data(reply, first ? kFirstAnswerSkip : 0);
  // An answer that would pass kLinkAnswerLimit fails without appending, so `collected` keeps only
  // the parts already taken.
  if (collected.size() + data.size() > kLinkAnswerLimit) return plclink::kErrReadFailed;
  collected.append(data);
  return plclink::announces_more_parts(reply) ? plclink::kMoreFrames : plclink::kOk;
}

int link_parameters(OpenRecord& open, int station, const std::uint8_t* header, const char* text,
                    char* answer, bool show) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (text == nullptr || answer == nullptr) return plclink::kErrBadArgument;
  CommandResources resources;
  resources.load(open);
  // Long frames change both the start character and the split sizes.
  const bool long_frames = station_takes_long_frames(open, station);
  const char start = start_character(long_frames);
  const auto plan = link_parameter_frames(start, station, header, text);
  if (!plan) return plclink::kErrBadArgument;

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  // Every frame except the last; only the last one's answer is read.
  const std::size_t further = plan->frames.size() - 1;
  std::optional<CommandProgress> progress;
  // A read shows a window with its bar hidden. A write shows a bar of `further` steps, and only
  // from three earlier frames on.
  if (show && wants_progress(open, true)) {
    if (!plan->write) {
      progress.emplace(open, resources,
                       CommandProgress::Texts{kStrLinkTitle, kStrLinkReadMessage}, 1, false);
      progress->hide_bar();
    } else if (further >= kWriteFramesForWindow) {
      progress.emplace(open, resources,
                       CommandProgress::Texts{kStrLinkTitle, kStrLinkWriteMessage},
                       static_cast<std::int32_t>(further), false);
    }
  }
  const bool count_frames = progress && plan->write;
  // The frames before the last go out one after the other; their answers
  // are not looked at.
  for (std::size_t i = 0; i < further; ++i) {
    if (const int sent = send_frame(command, station, plan->frames[i], plclink::kRequestOneTry);
        sent != plclink::kOk) {
      return sent;
    }
    // The bar counts the earlier frames as they go out; the answer loop below is given no
    // progress.
    if (count_frames) progress->advance(static_cast<std::int32_t>(i + 1));
  }
  std::string collected;
  const int result = run_frame_loop(
      command, static_cast<CommandProgress*>(nullptr), FrameLoopOptions{station}, [&](int frame) {
        const int sent =
            frame == 0 ? send_frame(command, station, plan->frames.back(), plclink::kRequestOneTry)
                       : send_next_part(command, station, start, plclink::kRequestOneTry,
                                        plclink::StationNames::unit_at_1000);
        if (sent != plclink::kOk) return sent;
        return collect_link_answer(collected, command.read_reply(), frame == 0);
      });
  // `answer` receives the collected characters only on success, and only as many as were
  // collected.
  if (result == plclink::kOk) collected.copy(answer, collected.size());
  return result;
}

}  // namespace plccmd
