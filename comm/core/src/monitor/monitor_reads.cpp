#include "monitor/monitor_reads.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "monitor/monitor_frames.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/record_fields.h"
#include "plclink/routing_api.h"
#include "plclink/status_reads.h"
#include "plclink/transport.h"

namespace plclink {
namespace {

MonitorPage page_of(const OpenRecord& open, int station) {
  const int unit = QorCheckUnitNo(&open, station);
  const TaskBlock* block = QorTaskGetDataHandle(open.task_number);
  if (block == nullptr || unit < 0 || unit >= kUnitCount) return kSmallMonitorPage;
  return (block->capability_flags[unit] & kCapLargeMonitorPages) != 0 ? kLargeMonitorPage
                                                                       : kSmallMonitorPage;
}

template <typename T>
std::span<T> page_slice(std::span<T> items, int page, int per_page) {
  const std::size_t first = static_cast<std::size_t>(page) * static_cast<std::size_t>(per_page);
  if (first >= items.size()) return {};
  return items.subspan(first, std::min(items.size() - first, static_cast<std::size_t>(per_page)));
}

std::span<char> slot_area(RequestRecord& request) {
  return {request.data, kMonitorSlotBytes};
}

// One page on the line: sent, and sent again while the PLC answers without
// data (the manager registers the frames afresh after the clear).
int read_page(TaskCommand& command, std::span<MonitorItem> contacts,
              std::span<MonitorItem> words) {
  const RequestRecord kept = command.request();
  for (int repeat = 0;; ++repeat) {
    if (command.send(REQ_MONITOR) != kOk) return command.result();
    const std::string_view reply = command.read_reply();
    // The manager sends "#MG" after the page's registrations.
    const int classified = classify_echoed_reply(reply, "MG");
    if (classified != kOk) return classified;
    MonitorValues values;
    if (const int parsed = parse_monitor_reply(reply, values); parsed != kOk) return parsed;
    if (!values.empty()) {
      if (!monitor_values_fit(values, contacts.size(), words.size())) return kErrBadReply;
      store_monitor_values(values, contacts, words);
      return kOk;
    }
    if (repeat == kMonitorRepeatsMost) return kErrBadReply;
    QorClrRDArea(command.open().manager_index);
    command.request() = kept;
  }
}

}  // namespace

int monitor_read(OpenRecord& open, int station, std::span<MonitorItem> contacts,
                 std::span<MonitorItem> words) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const MonitorPage page = page_of(open, station);
  const bool long_names = monitor_needs_long_names(words);
  const int pages =
      monitor_page_count(static_cast<int>(contacts.size()), static_cast<int>(words.size()), page);

  // Every page's frames are built once before the first is sent, so that a
  // device without a name stops the read before the PLC is touched.
  for (int p = 0; p < pages; ++p) {
    command.new_request(station);
    if (!build_monitor_slots(slot_area(command.request()), station,
                             page_slice(contacts, p, page.contacts),
                             page_slice(words, p, page.words), long_names)) {
      return command.set_result(kErrBadArgument);
    }
  }

  int result = kOk;
  for (int p = 0; p < pages && result == kOk; ++p) {
    const auto page_contacts = page_slice(contacts, p, page.contacts);
    const auto page_words = page_slice(words, p, page.words);
    command.new_request(station);
    build_monitor_slots(slot_area(command.request()), station, page_contacts, page_words,
                        long_names);
    result = read_page(command, page_contacts, page_words);
  }
  // A failed read leaves the registration to be made afresh next time.
  if (result != kOk) QorClrRDArea(open.manager_index);
  return command.set_result(result);
}

namespace {

bool random_port(const OpenRecord& open) {
  return open.port_kind == kPortBoardH || open.port_kind == kPortBoardP;
}

int default_count(const OpenRecord& open, int board_p, int board_h) {
  return open.port_kind == kPortBoardP ? board_p : board_h;
}

// Reads the reply as bytes (the reply area holds binary data here): 0, or
// the code of the read.
int read_reply_bytes(TaskCommand& command, std::span<const std::uint8_t>& reply) {
  const int copied = QorInterGetData(command.task(), kRandomFrameBytes, command.request().data);
  if (copied < 0) return copied;
  reply = {reinterpret_cast<const std::uint8_t*>(command.request().data), kRandomFrameBytes};
  return kOk;
}

}  // namespace

int random_read(OpenRecord& open, int station, MonitorItem* items, int list_count) {
  if (!task_is_open(open)) return kErrTaskNotOpen;
  if (list_count < 0) return kErrBadArgument;
  const RandomItems taken = take_random_items(
      items, list_count, default_count(open, kRandomReadDefaultBoardP, kRandomReadDefaultBoardH));
  const std::span<MonitorItem> sent(items, static_cast<std::size_t>(taken.count));
  for (const MonitorItem& item : sent) {
    if (item.kind < 0 || item.kind > kRandomKindLast) return kErrRandomItemKind;
  }
  // Only the boards carry random access; the other managers send nothing
  // and would leave the last reply in place to be read as this one's.
  if (!random_port(open)) return kErrPortKind;

  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station);
  RequestRecord& request = command.request();
  const std::size_t length = build_random_read(
      {reinterpret_cast<std::uint8_t*>(request.data), kRandomFrameBytes}, sent);
  if (length == 0) return command.set_result(kErrBadArgument);
  request.data_length = static_cast<std::int16_t>(length);
  if (command.send(REQ_RANDOM) != kOk) return command.result();

  std::span<const std::uint8_t> reply;
  if (const int read = read_reply_bytes(command, reply); read != kOk) {
    return command.set_result(read);
  }
  const std::uint8_t status = random_status(reply);
  if (status != kRandomSuccess) return command.set_result(status);
  // Every item asked for has its value, and the list keeps its end item.
  if (!random_values_fit(reply, sent.size())) return command.set_result(kErrBadReply);
  store_random_values(reply, sent);
  return command.set_result(kOk);
}

int random_write(OpenRecord& open, int station, MonitorItem* items, int list_count) {
  if (!task_is_open(open)) return kErrTaskNotOpen;
  if (list_count < 0) return kErrBadArgument;
  if (!random_port(open)) return kErrPortKind;
  const RandomItems taken = take_random_items(
      items, list_count, default_count(open, kRandomWriteDefaultBoardP, kRandomWriteDefaultBoardH));
  const std::span<const MonitorItem> sent(items, static_cast<std::size_t>(taken.count));

  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station);
  RequestRecord& request = command.request();
  const std::size_t length = build_random_write(
      {reinterpret_cast<std::uint8_t*>(request.data), kRandomFrameBytes}, sent);
  if (length == 0) return command.set_result(kErrBadArgument);
  request.data_length = static_cast<std::int16_t>(length);
  if (command.send(REQ_RANDOM) != kOk) return command.result();
  constexpr int kStationEvery = 255;  // no station answers a write to every station
  if (station == kStationEvery) return command.result();

  std::span<const std::uint8_t> reply;
  if (const int read = read_reply_bytes(command, reply); read != kOk) {
    return command.set_result(read);
  }
  const std::uint8_t status = random_status(reply);
  return command.set_result(status == kRandomSuccess ? kOk : status);
}

}  // namespace plclink
