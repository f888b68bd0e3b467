/*
 * Converts between W_FlTrig.plc's raw records and the shared TriggerEntry. Reading parses each
 * stored device text into a kind and a number, and replaces any that names no device with V0 or
 * R0. Writing rebuilds the record from the entry's texts, storing each full text and each number
 * without its letter.
 */
#include "records/filetrig_codec.h"

#include <cstring>

#include "commonlib/device_kind.h"
#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_texts.h"

namespace evfiletrig {
namespace {

namespace dk = commonlib::device_kind;
namespace sf = settingsfiles;
using editorshared::TriggerEntry;

template <std::size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(editorshared::cut_at_nul(std::string_view(field, N)));
}

// `text` NUL-padded (or cut) into `width` bytes at `to`.
void put_text(char* to, std::string_view text, std::size_t width) {
  const std::string bytes = editorshared::nul_padded(text, width);
  std::memcpy(to, bytes.data(), width);
}

// A device text of the file with its kind and number; false when it names
// no device.
bool parsed(std::string_view text, std::int16_t& kind, std::int16_t& number) {
  // bit_device takes a std::string, so the view is copied.
  return editorshared::bit_device(std::string(text), kind, number);
}

}  // namespace

FileTriggerRecord record_from_bytes(std::string_view bytes) {
  // The record is zero-initialized and at most sizeof bytes are copied. Short input leaves the
  // rest zero, and longer input is ignored.
  FileTriggerRecord record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

TriggerEntry FileTriggerCodec::entry_of_record(std::string_view bytes) const {
  const FileTriggerRecord r = record_from_bytes(bytes);
  TriggerEntry e;
  e.enabled = r.enabled;
  e.station = r.station;
  e.contact_flag = r.relay_flag;
  e.contact_station = r.relay_station;
  e.event_flag = r.event_flag;
  e.detail = std::string(editorshared::cut_at_nul(
      std::string_view(r.message, sf::kFileTriggerMessageBytes)));
  e.trigger_text = text_of(r.trigger_device);
  if (!parsed(e.trigger_text, e.trigger_kind, e.trigger_number)) {
    e.trigger_text = "V0";
    e.trigger_kind = dk::V;
    e.trigger_number = 0;
  }
  e.contact_text = text_of(r.relay_device);
  // A special R relay is also replaced by R0.
  if (!parsed(e.contact_text, e.contact_kind, e.contact_number) ||
      e.contact_kind == dk::R_SPECIAL) {
    e.contact_text = "R0";
    e.contact_kind = dk::R;
    e.contact_number = 0;
  }
  // The file holds only the event's number, so "V" is prefixed before parsing: a stored "15"
  // becomes "V15".
  e.event_text = "V" + text_of(r.event_number);
  if (!parsed(e.event_text, e.event_kind, e.event_number)) {
    e.event_text = "V0";
    e.event_kind = dk::V;
    e.event_number = 0;
  }
  return e;
}

std::string FileTriggerCodec::record_of_entry(const TriggerEntry& e) const {
  FileTriggerRecord r{};
  r.enabled = e.enabled;
  // Only an M trigger is stored as a relay trigger. Every other kind is stored as an event
  // trigger.
  r.trigger_kind = e.trigger_kind == dk::M ? sf::kFileTriggerRelay : sf::kFileTriggerEvent;
  r.station = e.station;
  // The number is written without its letter, so "M10F" stores "10F".
  put_text(r.trigger_number, editorshared::text_after(e.trigger_text, 1), sf::kFileTriggerNumberBytes);
  put_text(r.trigger_device, e.trigger_text, sf::kFileTriggerTextBytes);
  r.relay_flag = e.contact_flag;
  r.relay_station = e.contact_station;
  // Only the contact's letter is kept here. An empty text stores a NUL.
  r.relay_name[0] = e.contact_text.empty() ? '\0' : e.contact_text.front();
  put_text(r.relay_number, editorshared::text_after(e.contact_text, 1), sf::kFileTriggerNumberBytes);
  put_text(r.relay_device, e.contact_text, sf::kFileTriggerTextBytes);
  r.event_flag = e.event_flag;
  put_text(r.event_number, editorshared::text_after(e.event_text, 1), sf::kFileTriggerEventBytes);
  put_text(r.message, e.detail, sf::kFileTriggerMessageBytes);
  return editorshared::record_bytes(r);
}

}  // namespace evfiletrig
