// CTrigger: edges of PLC contacts set events. Each entry of VELMO.PLC
// watches one relay of the own station's link words and sets its event
// when the relay goes on (or off); an entry bound to a sheet works only
// while that sheet is the current one, and right after the sheet was read
// it fires on the level.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "events/event_readers.h"
#include "plctools/records.h"

namespace tavro {

class CTavroApp;

class CTrigger {
 public:
  explicit CTrigger(CTavroApp& app) : app_(app) {}
  virtual ~CTrigger() = default;

  // 0, or kEventsMissing, kEventsShort, kEventsVersion (after a box).
  int ReadTriggers();
  // After every refresh of the link table; the main loop and the polling
  // threads call it, one at a time.
  void CheckTriggers();
  void ResetTriggerSnapshot();

  std::size_t count() const;

 private:
  CTavroApp& app_;
  mutable std::mutex lock_;
  std::vector<TriggerEntry> entries_;
  std::array<std::int16_t, plctools::kLinkWordsPerStation> snapshot_{};
  bool first_pass_ = true;
};

}  // namespace tavro
