/*
 * Converts between W_Macro.plc's fixed-size MacroRecord bytes and the trigger list's entries.
 * Reading copies each field and turns every kind-and-number pair into device text. A pair without
 * text becomes M0, R0 or V0, and its kind and number are reset, so a later write stores the
 * fallback pair. Writing copies the kinds and numbers back and NUL-pads the macro name.
 */
#include "records/macro_codec.h"

#include <cstring>

#include "commonlib/device_kind.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_texts.h"

namespace macroevents {
namespace {

namespace dk = commonlib::device_kind;
using editorshared::TriggerEntry;

// The text of a pair, or `fallback` (kind and number with it).
std::string text_or(std::int16_t& kind, std::int16_t& number, std::int16_t fallback_kind,
                    const char* fallback) {
  // Any other pair is rewritten in the caller's entry. For example, kind 99 with number 1 on the
  // trigger becomes kind 18 and number 0, shown as M0.
  if (std::optional<std::string> text = editorshared::bit_device_text(kind, number)) return *text;
  kind = fallback_kind;
  number = 0;
  return fallback;
}

}  // namespace

MacroRecord record_from_bytes(std::string_view bytes) {
  MacroRecord record{};
  // Input shorter than a record leaves the rest zero, and bytes past sizeof record are ignored.
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

TriggerEntry MacroCodec::entry_of_record(std::string_view bytes) const {
  const MacroRecord r = record_from_bytes(bytes);
  TriggerEntry e;
  e.enabled = r.enabled;
  e.station = r.station;
  e.trigger_kind = r.trigger_kind;
  e.trigger_number = r.trigger_number;
  e.trigger_text = text_or(e.trigger_kind, e.trigger_number, dk::M, "M0");
  e.contact_station = r.relay_station;
  e.contact_flag = r.relay_flag;
  e.contact_kind = r.relay_kind;
  e.contact_number = r.relay_number;
  // Kind -1 fails the text lookup and takes the R0 fallback. In the file test's special-relay
  // case, the pair 7/0 turns into 1/0.
  if (e.contact_kind == dk::R_SPECIAL) e.contact_kind = -1;  // never a notify contact
  e.contact_text = text_or(e.contact_kind, e.contact_number, dk::R, "R0");
  e.event_flag = r.event_flag;
  e.event_kind = r.event_kind;
  e.event_number = r.event_number;
  e.event_text = text_or(e.event_kind, e.event_number, dk::V, "V0");
  // The name ends at its first NUL. A name filling all 80 bytes with no NUL is kept whole.
  e.detail = std::string(
      editorshared::cut_at_nul(std::string_view(r.macro_name, settingsfiles::kMacroNameBytes)));
  return e;
}

std::string MacroCodec::record_of_entry(const TriggerEntry& e) const {
  // Zero-initialised, so the 12 bytes after the fields are written as NULs. The entry's device
  // texts are not stored, only their kinds and numbers.
  MacroRecord r{};
  r.enabled = e.enabled;
  r.station = e.station;
  r.trigger_kind = e.trigger_kind;
  r.trigger_number = e.trigger_number;
  r.relay_station = e.contact_station;
  r.relay_flag = e.contact_flag;
  r.relay_kind = e.contact_kind;
  r.relay_number = e.contact_number;
  r.event_flag = e.event_flag;
  r.event_kind = e.event_kind;
  r.event_number = e.event_number;
  const std::string name = editorshared::nul_padded(e.detail, settingsfiles::kMacroNameBytes);
  std::memcpy(r.macro_name, name.data(), settingsfiles::kMacroNameBytes);
  return editorshared::record_bytes(r);
}

}  // namespace macroevents
