// W_FlTrig.plc's records as entries of the trigger-and-notification list
// (editorshared/trigger_form.h). The file holds the device texts (the
// trigger at 12, the contact at 34, the event's number at 44); their kinds
// and numbers are parsed from them as the file is read.
#pragma once

#include <string>
#include <string_view>

#include "editorshared/trigger_form.h"
#include "settingsfiles/event_files.h"

namespace evfiletrig {

using settingsfiles::FileTriggerRecord;

class FileTriggerCodec final : public editorshared::TriggerCodec {
 public:
  std::size_t record_size() const override { return sizeof(FileTriggerRecord); }
  std::size_t detail_bytes() const override { return settingsfiles::kFileTriggerMessageBytes; }
  // A text that names no device reads as V0 (a trigger, an event) or R0 (a
  // contact, also one of the special R relays).
  editorshared::TriggerEntry entry_of_record(std::string_view record) const override;
  std::string record_of_entry(const editorshared::TriggerEntry& entry) const override;
};

FileTriggerRecord record_from_bytes(std::string_view bytes);

}  // namespace evfiletrig
