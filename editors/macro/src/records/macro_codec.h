// W_Macro.plc's records as entries of the trigger-and-notification list
// (editorshared/trigger_form.h). The file holds kinds and numbers; the
// device texts are made from them as the file is read.
#pragma once

#include <string>
#include <string_view>

#include "editorshared/trigger_form.h"
#include "settingsfiles/event_files.h"

namespace macroevents {

using settingsfiles::MacroRecord;

class MacroCodec final : public editorshared::TriggerCodec {
 public:
  std::size_t record_size() const override { return sizeof(MacroRecord); }
  std::size_t detail_bytes() const override { return settingsfiles::kMacroNameBytes; }
  // A pair that names no device reads as M0 (the trigger), R0 (a contact,
  // also one of the special R relays) or V0 (the event).
  editorshared::TriggerEntry entry_of_record(std::string_view record) const override;
  std::string record_of_entry(const editorshared::TriggerEntry& entry) const override;
};

MacroRecord record_from_bytes(std::string_view bytes);

}  // namespace macroevents
