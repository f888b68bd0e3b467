#include "channels.h"

#include <cstring>
#include <string_view>

#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "sheetlink/records.h"
#include "state/message_base.h"
#include "state/state.h"
#include "state/text_fields.h"

namespace sheetlink::messages {

using detail::MessageChannel;
using detail::SharedArea;

namespace {

bool valid_code(std::int16_t code) { return code >= kShowWithCancel && code <= kShowClose; }

// Whether a message-window program is to be started for a channel without
// a window: not while one started for it still runs. The starting process
// stands in as that one until it knows the program's own id.
bool claim_start(MessageChannel& slot) {
  if (slot.starter_pid > 0 && platform::process_alive(slot.starter_pid)) return false;
  if (!platform::find_file_ci(platform::install_dir(), kMessageWindowProgram)) return false;
  slot.starter_pid = platform::current_pid();
  return true;
}

// Started by its full path with an argument vector, never through a shell.
int start_message_window() {
  platform::StartOptions options;
  options.detached = true;
  auto started = platform::Process::start_installed(kMessageWindowProgram, {}, options);
  return started ? started->pid() : 0;
}

}  // namespace

std::int16_t show(std::int16_t channel, std::int16_t code, const char* text) {
  if (!valid_code(code)) return kErrArgument;
  std::uint32_t window = 0;
  std::int32_t base = 0;
  const std::int16_t kept = detail::with_area([&](SharedArea& area) {
    MessageChannel* slot = detail::channel_slot(area, channel);
    if (slot == nullptr) return kErrArgument;
    slot->code = code;
    if (code == kShowClose) {
      slot->shown = 0;
      slot->wanted = 0;
    } else {
      detail::set_field(slot->text, text != nullptr ? std::string_view(text) : std::string_view());
      slot->button = code;
      slot->shown = 1;
      slot->acknowledged = 0;
    }
    if (slot->window != 0 && !platform::endpoint_alive(slot->window)) slot->window = 0;
    window = slot->window;
    base = slot->base;
    return kOk;
  });
  if (kept != kOk) return kept;
  if (window != 0 && platform::post_message(window, static_cast<std::uint32_t>(base + code), 0, 0)) return kOk;
  // A window that is alive but takes nothing in now keeps its channel: the
  // text waits for it (it fetches the latest on its next message), and no
  // second window is started beside it.
  if (window != 0 && platform::endpoint_alive(window)) return kShownWithoutWindow;
  if (code == kShowClose) return kOk;  // nothing to close

  bool start = false;
  const std::int16_t wanted = detail::with_area([&](SharedArea& area) {
    MessageChannel* slot = detail::channel_slot(area, channel);
    if (slot->window == window) slot->window = 0;  // it did not take the post
    slot->wanted = 1;
    start = claim_start(*slot);
    return kShownWithoutWindow;
  });
  if (!start) return wanted;
  const int pid = start_message_window();
  detail::with_area([&](SharedArea& area) {
    MessageChannel* slot = detail::channel_slot(area, channel);
    if (slot->starter_pid == platform::current_pid()) slot->starter_pid = pid;
    return kOk;
  });
  return wanted;
}

std::int16_t set_window(std::int16_t channel, std::uint32_t window) {
  if (channel != kChannelMessage && channel != kChannelError && channel != kChannelModem) return kErrArgument;
  detail::State* state = detail::State::get();
  if (state == nullptr) return kErrNoState;
  const std::int32_t base = window != 0 ? detail::read_message_base() : 0;
  bool closed_meanwhile = false;
  const std::int16_t result = state->locked([&](SharedArea& area) {
    MessageChannel* slot = detail::channel_slot(area, channel);
    slot->window = window;
    slot->base = base;
    if (window != 0) {
      slot->wanted = 0;
      slot->starter_pid = 0;
      // The close came while the window was on its way (after it took the
      // channel, before it had a handle to be posted to).
      closed_meanwhile = slot->code == kShowClose;
    }
    return kOk;
  });
  // Told as any close is told, once its loop runs, whatever came first.
  if (result == kOk && closed_meanwhile) {
    (void)platform::post_message(window, static_cast<std::uint32_t>(base + kShowClose), 0, 0);
  }
  // The window registers with a null handle before it is made: from then
  // on this process shows that channel.
  if (result == kOk) state->own_channel = channel;
  return result;
}

std::int16_t get_kind() {
  detail::State* state = detail::State::get();
  if (state == nullptr) return kNoChannel;
  if (state->own_channel != kNoChannel) return state->own_channel;
  std::int16_t claimed = kNoChannel;
  state->locked([&](SharedArea& area) {
    for (std::int16_t channel : {kChannelMessage, kChannelError, kChannelModem}) {
      MessageChannel* slot = detail::channel_slot(area, channel);
      const bool has_window = slot->window != 0 && platform::endpoint_alive(slot->window);
      if (slot->wanted != 0 && !has_window) {
        // Claimed by this process, so that a second window started for
        // another channel does not open this one too.
        slot->wanted = 0;
        claimed = channel;
        break;
      }
    }
    return kOk;
  });
  state->own_channel = claimed;
  return claimed;
}

std::int16_t get_message(void* record) {
  detail::State* state = detail::State::get();
  if (state == nullptr) return kErrNoState;
  const std::int16_t channel = state->own_channel;
  if (channel == kNoChannel) return kErrNoChannel;
  return state->locked([&](SharedArea& area) {
    const MessageChannel& slot = *detail::channel_slot(area, channel);
    const std::string_view text = detail::field_text(slot.text);
    switch (channel) {
      case kChannelMessage: {
        MsgDispRecord r{};
        r.button = slot.button;
        detail::set_field(r.text, text);
        std::memcpy(record, &r, sizeof r);
        break;
      }
      case kChannelError: {
        ErrorDispRecord r{};
        detail::set_field(r.text, text);
        std::memcpy(record, &r, sizeof r);
        break;
      }
      default: {
        ModemDispRecord r{};
        r.button = slot.button;
        detail::set_field(r.text, text);
        std::memcpy(record, &r, sizeof r);
        break;
      }
    }
    return kOk;
  });
}

std::int16_t acknowledge(std::int16_t channel) {
  // The error window's button reports nothing.
  if (channel != kChannelMessage && channel != kChannelModem) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    detail::channel_slot(area, channel)->acknowledged = 1;
    if (channel == kChannelModem) area.modem_cancel = 1;
    return kOk;
  });
}

std::int16_t take_modem_cancel() {
  std::int16_t cancel = 0;
  const std::int16_t result = detail::with_area([&](SharedArea& area) {
    cancel = area.modem_cancel;
    area.modem_cancel = 0;
    return kOk;
  });
  return result == kOk && cancel != 0 ? 1 : 0;
}

}  // namespace sheetlink::messages
