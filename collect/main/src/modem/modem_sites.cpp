/*
 * Turns the bytes of W_ZEROR.PLC into ModemSettings. After size and version checks it loads the
 * general record and each used site entry from fixed offsets, turning flagged triggers into event
 * numbers. dialable_number checks a telephone number one character at a time.
 */
#include "modem/modem_sites.h"

#include <algorithm>
#include <cstring>

#include "settings/record_bytes.h"
#include "settingsfiles/modem_file.h"
#include "settingsfiles/plc_file_header.h"

namespace tavro {

namespace {


// A trigger whose flag is 0 gives -1, meaning no event, whatever number it holds.
std::int16_t event_of(const settingsfiles::SettingTrigger& trigger) {
  return trigger.flag == 0 ? std::int16_t{-1} : trigger.number;
}

}  // namespace

ModemSitesFile parse_modem_sites(const std::optional<std::string>& file) {
  using namespace settingsfiles;
  ModemSitesFile out;
  if (!file || file->size() < sizeof(PlcFileHeader)) {
    out.code = kModemSitesUnreadable;
    return out;
  }
  // On a version mismatch, the file's own version text, cut at its first NUL, is returned with the
  // code.
  if (file->compare(0, kVersionChars, kFileVersion) != 0) {
    out.code = kModemSitesVersion;
    const std::string head = file->substr(0, kVersionChars);
    out.file_version = head.substr(0, head.find('\0'));
    return out;
  }
  const std::size_t entries_at = sizeof(PlcFileHeader) + sizeof(ModemGeneralRecord);
  // All kModemSites entries must fit after the header and the general record, unused ones
  // included; otherwise the file counts as unreadable.
  if (file->size() < entries_at + kModemSites * sizeof(ModemEntryRecord)) {
    out.code = kModemSitesUnreadable;
    return out;
  }
  const auto general = load_record<ModemGeneralRecord>(*file, sizeof(PlcFileHeader));
  ModemSettings& s = out.settings;
  s.connect_all = event_of(general.connect_all);
  s.interrupt = event_of(general.interrupt);
  s.end = event_of(general.end);
  s.request_kind = general.request_kind;
  s.request_number = general.request_number;
  // Negative retry counts and waits become 0.
  s.retry_count = std::max<std::int16_t>(general.retry_count, 0);
  s.resend_wait = std::max<std::int16_t>(general.resend_wait, 0);
  s.call_gap = std::max<std::int16_t>(general.call_gap, 0);
  for (int i = 0; i < kModemSites; ++i) {
    const auto entry = load_record<ModemEntryRecord>(*file, entries_at + static_cast<std::size_t>(i) * sizeof(ModemEntryRecord));
    if (entry.used == 0) continue;
    ModemSite site;
    // Unused entries are skipped, but the connection still follows file position: the third entry
    // is connection 3 even when the first entry is unused.
    site.connection = static_cast<std::int16_t>(i + 1);
    site.network = entry.network;
    site.once_event = event_of(entry.once);
    site.always_event = event_of(entry.always);
    site.time_limit = entry.time_limit;
    site.phone.assign(entry.phone, strnlen(entry.phone, kModemPhoneBytes));
    for (int k = 0; k < kModemNotifyStations; ++k) site.notify_stations[static_cast<std::size_t>(k)] = entry.station_flags[k];
    if (entry.notify_contact.flag != 0) {
      site.notify_kind = entry.notify_contact.kind;
      site.notify_number = entry.notify_contact.number;
    }
    site.notify_event = event_of(entry.notify_event);
    s.sites.push_back(std::move(site));
  }
  return out;
}

bool dialable_number(std::string_view number) {
  return !number.empty() && std::ranges::all_of(number, [](char c) {
    // '\0' is excluded on its own because strchr also finds the terminating NUL of its set.
    return (c >= '0' && c <= '9') || (c != '\0' && std::strchr("*#,WPT!@- ", c) != nullptr);
  });
}

}  // namespace tavro
