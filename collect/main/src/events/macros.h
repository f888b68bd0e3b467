// CMacro: a PLC contact or an event starts a macro of the spreadsheet. A
// triggered entry's record number goes to the spreadsheet side, which runs
// the macro named in that record of W_MACRO.PLC; once it reports back, the
// entry answers with its informing event and relay.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "events/event_readers.h"

namespace tavro {

class CTavroApp;

class CMacro {
 public:
  explicit CMacro(CTavroApp& app) : app_(app) {}
  virtual ~CMacro() = default;

  bool MACRObInit() { return true; }
  bool ReadMacros();
  // Mode 0: detection, 1 when an entry was requested. Mode 1: informing
  // outputs and reset, 1 unless an entry still waits or a write failed.
  int CheckMacros(int mode);
  // The spreadsheet side ran the requested macros.
  void MacrosDone();
  bool RequestsComplete() const;

  const std::vector<InformingEntry>& entries() const { return entries_; }
  std::array<std::int16_t, settingsfiles::kMacroMax> states{};
  std::array<std::int16_t, settingsfiles::kMacroMax> pending{};

 private:
  int DetectMacroTriggers();

  CTavroApp& app_;
  std::vector<InformingEntry> entries_;
  bool requested_ = false;
  bool informing_ = false;
};

}  // namespace tavro
