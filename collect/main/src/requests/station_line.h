// Where the exchanges of a spreadsheet request or of an event with one
// station go. On the Ethernet unit ports a station is reached only through
// its own unit's connection: without the thread mode the record of that
// unit, in the thread mode the private record of the polling thread that
// serves it. The thread is held while the line is used (its next step
// waits), so that the two never exchange on one record at once. Off those
// ports an event keeps the record of the task it works for.
#pragma once

#include <cstdint>

#include "plclink/records.h"
#include "plctools/records.h"

namespace tavro {

class CTavroApp;
class CTavroThread;

class StationLine {
 public:
  enum class Missing {
    none,
    unit_not_connected,  // the station's Ethernet unit is not connected
    thread_busy,         // its thread did not end its step in time
  };

  // `task`: the record an event works on off the Ethernet unit ports (the
  // main or the alarm task); a request passes none and takes the station's
  // record. `place` names the caller in the Message.log line of a thread
  // that did not end its step in time.
  StationLine(CTavroApp& app, std::int16_t station, plclink::OpenRecord* task = nullptr,
              const char* place = "App ServeRequests");
  ~StationLine();
  StationLine(const StationLine&) = delete;
  StationLine& operator=(const StationLine&) = delete;

  // Null when the station cannot be reached now (missing() says why).
  plclink::OpenRecord* record() const { return record_; }
  plctools::PlcWorkBlock* work() const { return work_; }
  Missing missing() const { return missing_; }
  // Says on the error channel why `station` cannot be reached now: message
  // 301 with the station, or 292; nothing when it can.
  void ShowMissing(CTavroApp& app, std::int16_t station) const;
  // A polling thread's record: its failures are probed on it.
  bool through_thread() const { return held_ != nullptr && record_ != nullptr; }

 private:
  CTavroThread* held_ = nullptr;
  plclink::OpenRecord* record_ = nullptr;
  plctools::PlcWorkBlock* work_ = nullptr;
  Missing missing_ = Missing::none;
};

}  // namespace tavro
