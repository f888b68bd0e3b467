// plctools over plcsim's PLC model in memory: the calls of the real back
// end without a manager, a line or a simulator process, for tests of the
// main program. A station answers as the simulator would: station 0 is the
// PLC on the line, 255 writes to every station and reads nothing, a
// missing station never answers (-10012), an address outside an area gives
// the PLC's address error (-61).
#pragma once

#include <cstdint>
#include <memory>

#include "plcsim/plc_model.h"
#include "plctools/engine.h"

namespace plctools {

inline constexpr int kMemoryNoReply = plclink::kErrNoReply;
inline constexpr int kMemoryAddressError = -61;

class MemoryAccess;

class MemoryTools : public ToolsEngine {
 public:
  // `sleeper` receives the pulse widths; by default nothing waits.
  explicit MemoryTools(plcsim::PlcModel& model, Sleeper sleeper = nullptr);

  // The `nth` call of `kind` from now on (1: the next one) returns `code`
  // without touching the model; the work block names the exchange as a
  // real failure would.
  void fail_call(CallKind kind, int nth, int code);

 private:
  MemoryAccess& memory_;
};

}  // namespace plctools
