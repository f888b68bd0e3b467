// What the main program publishes for the spreadsheet side: its state, the
// link state, events and the hand-overs of display values, file and macro
// requests and mail status; and the mail data the spreadsheet side left.
#include <cstring>

#include "main_half.h"
#include "platform/endpoint.h"
#include "state/state.h"
#include "state/text_fields.h"

namespace sheetlink::main_half {

using detail::SharedArea;

namespace {

// Events are indexes 0 to kEventCount - 1 of the shared table.
bool valid_event(std::int16_t event) { return event >= 0 && static_cast<std::size_t>(event) < kEventCount; }

bool valid_definition(std::int16_t definition) {
  return definition >= 0 && static_cast<std::size_t>(definition) < kMailDefinitionCount;
}

// Only these six codes can be published. kLinkTaken, which the taking side leaves behind, cannot
// be set from here.
bool valid_link_code(std::int16_t code) {
  switch (code) {
    case kLinkDisplay:
    case kLinkFiles:
    case kLinkMacros:
    case kLinkMail:
    case kLinkThreadStop:
    case kLinkCollectionStopped: return true;
    default: return false;
  }
}

}  // namespace

std::int16_t set_busy(std::int16_t busy) {
  return detail::with_area([&](SharedArea& area) {
    // Any nonzero value is stored as 1.
    area.busy = busy != 0 ? 1 : 0;
    return kOk;
  });
}

std::int16_t set_com_port(std::int16_t port) {
  // Only a lower bound is checked; any port from kComPortUsb up is stored.
  if (port < kComPortUsb) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    area.com_port = port;
    return kOk;
  });
}

std::int16_t is_collecting() {
  std::uint32_t window = 0;
  std::int16_t collecting = 0;
  const std::int16_t result = detail::with_area([&](SharedArea& area) {
    window = area.main_window;
    collecting = area.collecting;
    return kOk;
  });
  // A state that cannot be opened reads as not collecting.
  if (result != kOk) return 0;
  // A main program that died stopped operating with it.
  return collecting != 0 && window != 0 && platform::endpoint_alive(window) ? 1 : 0;
}

std::int16_t set_link_state(std::int16_t code) {
  if (!valid_link_code(code)) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    area.link_state = code;
    return kOk;
  });
}

std::int16_t get_link_state(std::int16_t& state) {
  return detail::with_area([&](SharedArea& area) {
    state = area.link_state;
    return kOk;
  });
}

std::int16_t clear_link_state(std::int16_t& state) {
  return detail::with_area([&](SharedArea& area) {
    // Only a display or files state that is still current is marked taken. Any other code, or a
    // state already replaced, leaves link_state alone. Example: passing kLinkFiles while kLinkMail
    // is current hands back kLinkMail unchanged.
    if ((state == kLinkDisplay || state == kLinkFiles) && area.link_state == state) area.link_state = kLinkTaken;
    state = area.link_state;
    return kOk;
  });
}

std::int16_t get_event(std::int16_t event) {
  if (!valid_event(event)) return kErrArgument;
  // Stored values are normalised on every write path, but reading through != 0 keeps the answer to
  // 0 or 1 regardless.
  return detail::with_area([&](SharedArea& area) -> std::int16_t { return area.events.state[event] != 0 ? 1 : 0; });
}

std::int16_t set_event(std::int16_t event, std::int16_t state) {
  if (!valid_event(event)) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    area.events.state[event] = state != 0 ? 1 : 0;
    return kOk;
  });
}

std::int16_t read_events(EventTable& table) {
  return detail::with_area([&](SharedArea& area) {
    for (std::size_t i = 0; i < kEventCount; ++i) table.state[i] = area.events.state[i] != 0 ? 1 : 0;
    return kOk;
  });
}

std::int16_t write_events(const EventTable& table) {
  return detail::with_area([&](SharedArea& area) {
    for (std::size_t i = 0; i < kEventCount; ++i) area.events.state[i] = table.state[i] != 0 ? 1 : 0;
    return kOk;
  });
}

std::int16_t put_display_values(const DisplayRecord* records, const DisplayText* texts, std::int16_t count) {
  // A count of 0 is allowed: it publishes an empty hand-over and still raises display_pending.
  if (count < 0) return kErrArgument;
  if (static_cast<std::size_t>(count) > kDisplayRecordMax) return kErrTooLarge;
  if (count > 0 && (records == nullptr || texts == nullptr)) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    if (count > 0) {
      // records and texts are parallel arrays: texts[i] belongs to records[i], and both are copied
      // for count entries.
      std::memcpy(area.display_records, records, count * sizeof(DisplayRecord));
      std::memcpy(area.display_texts, texts, count * sizeof(DisplayText));
    }
    area.display_count = count;
    // Stays set until take_display_values reads it. A second put before then replaces the first
    // without a trace.
    area.display_pending = 1;
    return kOk;
  });
}

std::int16_t put_file_requests(const FileRequest* table, std::int16_t count) {
  if (count < 0) return kErrArgument;
  if (static_cast<std::size_t>(count) > kFileRequestMax) return kErrTooLarge;
  if (count > 0 && table == nullptr) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    // Null table is reached here only with count 0, which copies nothing.
    if (count > 0) std::memcpy(area.files, table, count * sizeof(FileRequest));
    area.file_count = count;
    area.files_pending = 1;
    return kOk;
  });
}

std::int16_t put_macro_requests(const std::int16_t* table) {
  return detail::with_area([&](SharedArea& area) {
    // No count is passed: the caller's table must cover the whole shared macro table.
    std::memcpy(area.macros, table, sizeof area.macros);
    area.macros_pending = 1;
    return kOk;
  });
}

std::int16_t put_mail_status(std::int16_t definition, const MailStatusRecord& record) {
  if (!valid_definition(definition)) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    // One slot per definition. A newer status replaces one the spreadsheet side has not taken yet.
    area.mail_status[definition] = record;
    area.mail_pending[definition] = 1;
    return kOk;
  });
}

std::int16_t put_mail_data(std::int16_t definition, MailDataBuffer& buffer) {
  // Cleared first, so an invalid definition or a failed lock leaves zeros rather than the caller's
  // earlier content.
  buffer = {};
  if (!valid_definition(definition)) return kErrArgument;
  return detail::with_area([&](SharedArea& area) {
    buffer = area.mail_data[definition];
    // The paths come from the shared area, so they are terminated again before the main program
    // reads them.
    detail::terminate_field(buffer.book_path);
    detail::terminate_field(buffer.cell_data_path);
    return kOk;
  });
}

}  // namespace sheetlink::main_half
