// Monitor reads: the PLC keeps a set of data words ("MD" frames) and
// contacts ("MC" frames) registered and returns all their values with one
// "MG" frame. Registering costs frames, so the manager remembers what a
// station has registered (in the shared link data, which outlive this
// process) and registers again only when a request's lists differ.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "plclink/routing_api.h"
#include "plclink/transport.h"
#include "requests/request_text.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr std::size_t kSlotSize = 120;
constexpr std::size_t kSlots = 6;
constexpr std::size_t kListSize = kSlotSize * kSlots;  // 720
constexpr std::size_t kListsSize = 2 * kListSize;      // the link data of a station
constexpr int kLinkDataWhole = 0;
// What a task's reply area is looked at for: only the first character
// decides whether the PLC took a frame.
constexpr std::int32_t kAcceptanceRead = 118;
constexpr std::uint8_t kForgotten = 0xFF;

using Lists = std::array<std::uint8_t, kListsSize>;

struct ListKind {
  std::size_t offset;         // in the request's data and in the link data
  std::string_view cancel;  // the command that drops every registration of the kind
};
constexpr ListKind kWords{0, "#MDFFFFFF"};
constexpr ListKind kContacts{kListSize, "#MCFFFFF"};

std::string station_text(int station) {
  if (station == 0) return "EE";
  char text[8];
  std::snprintf(text, sizeof text, "%02d", station);
  return text;
}

bool list_empty(const std::uint8_t* list) { return list[0] == 0; }

bool replied_success(int task) {
  char reply[kAcceptanceRead] = {};
  QorInterGetData(task, kAcceptanceRead, reply);
  return reply[0] == '$';
}

}  // namespace

int CCommPort::ExecMonitor(const RequestRecord& request) {
  const int task = request.task_number;
  const auto* asked = reinterpret_cast<const std::uint8_t*>(request.data);

  // Where the lists registered for the request's station are remembered.
  Lists remembered;
  remembered.fill(kForgotten);
  int key = request.station;
  bool station_area = true;
  if (is_ethernet_port(port_.port_kind) || is_board_port(port_.port_kind)) {
    char route[kRoutingTextSize + 1] = {};
    const bool routed = QorInterGetLC(task, route) == kOk && route[0] != '\0';
    // A board has no Ethernet destination: its frames go to the request's
    // station, which therefore keys its lists.
    if (is_ethernet_port(port_.port_kind) && !(port_.use_qornet != 0 && routed)) {
      key = destination_station_;
    }
  } else {
    std::int16_t stored_station = 0;
    QorGetRDManager(0, manager_, kLinkDataWhole, remembered.data(), &stored_station);
    station_area = request.station != 0 && stored_station != 0;
  }
  if (station_area) {
    std::int16_t ignored = 0;
    if (QorGetRDManager(1, key, kLinkDataWhole, remembered.data(), &ignored) != kOk) {
      remembered.fill(kForgotten);
    }
  }
  const auto remember = [&] {
    QorSetRDManager(0, manager_, kLinkDataWhole, remembered.data(), key);
    QorSetRDManager(1, manager_, kLinkDataWhole, remembered.data(), key);
  };

  auto frame = std::make_unique<RequestRecord>(request);
  // The lists are registered by the manager for the read the caller asked
  // for, whose frame is the caller's.
  const auto run = [&](std::string_view text, std::uint16_t extra_flags, bool registers = true) {
    std::optional<ManagerFrames> managers;
    if (registers) managers.emplace(*this);
    std::memset(frame->data, 0, sizeof frame->data);
    std::memcpy(frame->data, text.data(), std::min(text.size(), sizeof frame->data - 1));
    frame->flags = static_cast<std::uint16_t>(request.flags | extra_flags);
    return ExecText(*frame);
  };
  const std::string station = station_text(request.station);
  bool registered = false;

  for (const ListKind& kind : {kWords, kContacts}) {
    const std::uint8_t* list = asked + kind.offset;
    std::uint8_t* known = remembered.data() + kind.offset;
    const bool same = std::memcmp(list, known, kListSize) == 0;
    if (list_empty(list) ? list_empty(known) : same) continue;

    // The PLC may have dropped the old registrations whatever it answers
    // from here on: until it has taken the whole new list, nothing counts
    // as registered.
    std::memset(known, kForgotten, kListSize);
    const int cancelled = run("%" + station + std::string(kind.cancel), 0);
    if (cancelled != kOk) {
      remember();
      return cancelled;
    }
    const bool cancel_taken = replied_success(task);
    if (list_empty(list)) {
      if (cancel_taken) std::memcpy(known, list, kListSize);
      remember();
      continue;
    }
    if (!cancel_taken) {
      remember();
      return kOk;
    }
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      const char* text = reinterpret_cast<const char*>(list + slot * kSlotSize);
      if (text[0] == '\0') break;
      registered = true;
      const int sent = run(std::string_view(text, ::strnlen(text, kSlotSize)), kRequestOneTry);
      if (sent != kOk) {
        remember();
        return sent;
      }
      if (!replied_success(task)) {
        remember();
        return kOk;
      }
    }
    std::memcpy(known, list, kListSize);
    remember();
  }

  if (list_empty(asked + kWords.offset) && list_empty(asked + kContacts.offset)) return kOk;
  // A second page of words, or a sixth of contacts, needs the long frame.
  const bool long_frame =
      asked[kWords.offset + kSlotSize] != 0 || asked[kContacts.offset + 5 * kSlotSize] != 0;
  const std::string read = std::string(long_frame ? "<" : "%") + station + "#MG";
  return run(read, registered ? kRequestOneTry : 0, /*registers=*/false);
}

}  // namespace commmanager
