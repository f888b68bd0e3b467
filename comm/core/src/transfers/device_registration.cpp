// The device registration "#28": in one frame, or in three ("#EX002800",
// "01", "02") when the second list holds a file register of a bank above 0.
#include <string>

#include "commands/command_template.h"
#include "devices/device_names.h"
#include "plclink/codes.h"
#include "transfers/transfer_commands.h"

namespace plclink {
namespace {

// Bounds of head fields a, b and c, set by the digit widths they are written with.
constexpr int kHeadAMost = 9;      // "%01d"
constexpr int kHeadBMost = 9999;   // "%04d"
constexpr int kHeadCMost = 999;    // "%03d"
// Passed for the first list, whose entries are named without a bank.
constexpr std::int32_t kNoBank = -1;

// The device names of a list; false for a kind without a name.
bool list_names(const DeviceRegistrationEntry* entries, int count, bool with_banks,
                bool long_form, std::string& out) {
  // Names are appended in entry order; the first entry without a name stops the list, leaving out
  // partly filled.
  for (int i = 0; i < count; ++i) {
    DeviceText name;
    if (!device_frame_name(entries[i].kind, entries[i].number,
                           with_banks ? entries[i].bank : kNoBank, long_form, name)) {
      return false;
    }
    out += name.text;
  }
  return true;
}

// Any file register in the second list with a bank above 0 needs three frames; bank 0 or other
// kinds keep one frame.
bool needs_three_frames(const SecondRegistrationList& second) {
  for (int i = 0; i < second.count; ++i) {
    if (second.entries[i].kind == kDeviceFL && second.entries[i].bank > 0) return true;
  }
  return false;
}

// Sends the request's frame and reads the reply by rule S.
int send_short_checked(TaskCommand& command) {
  // A failed send returns its result without reading a reply.
  if (command.send() != kOk) return command.result();
  return command.decode_reply([](std::string_view) { return kOk; });
}

}  // namespace

int register_devices(OpenRecord& open, int station, int a, int b, int c,
                     const FirstRegistrationList& first, const SecondRegistrationList& second) {
  // Lengths are tested before signs, so a list too long gets its own code while a negative count
  // is a bad argument.
  if (first.count > kRegistrationFirstMost) return kErrFirstListTooLong;
  if (second.count > kRegistrationSecondMost) return kErrSecondListTooLong;
  if (first.count < 0 || second.count < 0 || a < 0 || a > kHeadAMost || b < 0 ||
      b > kHeadBMost || c < 0 || c > kHeadCMost) {
    return kErrBadArgument;
  }
  const bool three_frames = needs_three_frames(second);
  std::string first_names;
  std::string second_names;
  // Both lists are named before any lock or send, so a kind without a name fails with nothing
  // sent; the second list takes the long name form only when three frames go.
  if (!list_names(first.entries, first.count, false, false, first_names) ||
      !list_names(second.entries, second.count, true, three_frames, second_names)) {
    return kErrBadArgument;
  }
  const StationText text = station_text(station);
  if (!three_frames) {
    return run_single_frame(
        open, station,
        [&](TaskCommand& command) {
          return command.format_frame("%%%s#28%01d%04d%03d%02d%s%01d%s", text.c_str(), a, b, c,
                                      first.count, first_names.c_str(), second.count,
                                      second_names.c_str());
        },
        [](TaskCommand& command) { return command.decode_reply([](std::string_view) { return kOk; }); });
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  // The lock holds over all three frames, and the first frame that fails ends the registration
  // with the rest unsent.
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  command.new_request(station);
  command.format_frame("%%%s#EX002800%01d%04d%03d", text.c_str(), a, b, c);
  if (send_short_checked(command) != kOk) return command.result();
  command.new_request(station);
  if (!command.format_frame("%%%s#EX002801%02d%s", text.c_str(), first.count,
                            first_names.c_str())) {
    return command.set_result(kErrBadArgument);
  }
  if (send_short_checked(command) != kOk) return command.result();
  command.new_request(station);
  command.format_frame("%%%s#EX002802%01d%s", text.c_str(), second.count, second_names.c_str());
  // The third frame's result is the registration's result.
  return send_short_checked(command);
}

}  // namespace plclink
