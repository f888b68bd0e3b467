/*
 * Builds the frames that read or write single contacts by name and runs them over the task one
 * frame at a time. contact_frames names every contact with MP_name_cnv before anything is sent,
 * packing up to kContactsPerFrame names into each frame. transfer checks the list, locks a
 * transaction when more than one frame is needed, and may show a progress dialog. It then sends
 * each prebuilt frame, checks the echoed reply and, for a read, decodes that frame's values into
 * the caller's array at the frame's offset. read_single_contacts and write_single_contacts differ
 * only in the direction they pass.
 */
#include "single_contacts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "command_frame.h"
#include "commands/command_template.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "commands/reply_parsing.h"
#include "word_frames.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// A list of parallel arrays shows its dialog only from this many frames on.
constexpr int kListFramesForDialog = 3;
constexpr int kShortForm = 0;
constexpr int kDeviceNameSize = 32;

// Only `areas` decides the form; transfer has already rejected an `areas` pointer that comes
// without `addresses`, or the reverse.
bool is_list(const ContactList& contacts) { return contacts.areas != nullptr; }

}  // namespace

std::optional<std::vector<std::string>> contact_frames(const ContactList& contacts,
                                                       Direction direction) {
  const bool read = direction == Direction::read;
  // The second argument is true only for a write; with no station text nothing is built.
  const std::optional<StationText> station = frame_station(contacts.station, !read);
  if (!station) return std::nullopt;
  std::vector<std::string> frames;
  // With 19 contacts, frames start at 0, 8 and 16 and carry 8, 8 and 3 contacts.
  for (int at = 0; at < contacts.count; at += kContactsPerFrame) {
    const int n = std::min(kContactsPerFrame, contacts.count - at);
    std::string text(1, kStartNormal);
    text += station->c_str();
    text += read ? "#RCP" : "#WCP";
    // n is 1 to 8, so the count is always one digit.
    text += static_cast<char>('0' + n);
    for (int i = at; i < at + n; ++i) {
      const int area = is_list(contacts) ? contacts.areas[i] : contacts.area;
      // In the single-area form, contact i sits at `first + i`; in the list form it takes entry i
      // of both arrays.
      const int address = is_list(contacts) ? contacts.addresses[i] : contacts.first + i;
      char name[kDeviceNameSize] = {};
      // One unnamed contact discards every frame built so far, so nothing is sent.
      if (MP_name_cnv(static_cast<std::int16_t>(contacts.station), area, address, kNoBank, name,
                      kShortForm) != 0) {
        return std::nullopt;
      }
      text += name;
      // A write puts one digit after each name: '1' for any nonzero value, '0' for zero.
      if (!read) text += contacts.values[i] != 0 ? '1' : '0';
    }
    frames.push_back(std::move(text));
  }
  return frames;
}

int decode_contact_values(std::string_view reply, std::span<std::int16_t> values) {
  if (!echoes(reply, kContactReadEcho)) return plclink::kErrBadReply;
  const std::string_view data = plclink::part_data(reply, kContactValuesAt);
  // The data must hold exactly one character per value; `values` is left untouched when it does
  // not.
  if (data.size() != values.size()) return plclink::kErrBadReply;
  // Only '0' reads as off; any other character stores 1.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = data[i] == '0' ? 0 : 1;
  return plclink::kOk;
}

namespace {

int transfer(OpenRecord& open, const ContactList& contacts, Direction direction) {
  const bool read = direction == Direction::read;
  if (contacts.count < 1) return plclink::kErrCountBelowOne;
  // `values` is needed in both directions: it is the source of a write and the target of a read.
  if (contacts.values == nullptr || (contacts.areas == nullptr) != (contacts.addresses == nullptr)) {
    return plclink::kErrBadArgument;
  }
  // Every contact is named before anything is sent, so that a bad entry
  // never leaves a write half done.
  const auto texts = contact_frames(contacts, direction);
  if (!texts) return plclink::kErrBadArgument;

  CommandResources resources;
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();

  const int frames = static_cast<int>(texts->size());
  // More than kContactsPerFrame contacts is the same as more than one frame; only then is the
  // transaction locked.
  const bool multi_frame = contacts.count > kContactsPerFrame;
  if (multi_frame) {
    if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  }
  std::optional<CommandProgress> progress;
  // The single-area form shows progress for any multi-frame transfer, a list only from 3 frames
  // on. A list of 17 contacts makes 3 frames and gets the dialog; 16 contacts make 2 and do not.
  if (multi_frame && wants_progress(open, contacts.show) &&
      (!is_list(contacts) || frames >= kListFramesForDialog)) {
    // A read is not cut short by a button; the Enter key still stops it.
    progress.emplace(open, resources,
                     read ? CommandProgress::Texts{kStrBitReadTitle, kStrBitReadMessage}
                          : CommandProgress::Texts{kStrBitWriteTitle, kStrBitWriteMessage},
                     frames, !read);
  }

  // A write to every station gets no answer, so no reply is read or checked.
  const bool no_reply = !read && contacts.station == kStationAll;
  return run_frame_loop(command, progress ? &*progress : nullptr,
                        FrameLoopOptions{contacts.station, false, false}, [&](int frame) {
    // These offsets match those used in contact_frames, so frame k's reply decodes into `values +
    // 8k` with the same count n.
    const int at = frame * kContactsPerFrame;
    const int n = std::min(kContactsPerFrame, contacts.count - at);
    if (const int sent = send_frame(command, contacts.station,
                                    (*texts)[static_cast<std::size_t>(frame)]);
        sent != plclink::kOk) {
      return sent;
    }
    if (no_reply) return next_or_done(frame, frames);
    const std::string_view reply = command.read_reply();
    if (const int classified = classify_echoed_reply(reply, read ? kContactReadEcho : kContactWriteEcho);
        classified != plclink::kOk) {
      return classified;
    }
    if (read) {
      const int decoded = decode_contact_values(
          reply, std::span<std::int16_t>(contacts.values + at, static_cast<std::size_t>(n)));
      if (decoded != plclink::kOk) return decoded;
    }
    return next_or_done(frame, frames);
  });
}

}  // namespace

// Reads fill `contacts.values`, frame by frame.
int read_single_contacts(OpenRecord& open, const ContactList& contacts) {
  return transfer(open, contacts, Direction::read);
}

// Writes send the state held in `contacts.values`.
int write_single_contacts(OpenRecord& open, const ContactList& contacts) {
  return transfer(open, contacts, Direction::write);
}

}  // namespace plccmd
