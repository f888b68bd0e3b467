// Export of the sample-trace read.
#include "plccmd/sample_trace.h"

#include "plclink/codes.h"
#include "trace/sample_trace.h"

using namespace plccmd;

// Packs the exported arguments into a TraceRequest; any nonzero `no_dialog` suppresses the dialog.
PLCCMD_API std::int32_t Qor2D(WindowId parent, OpenRecord* open, std::int16_t station,
                              std::int32_t no_dialog, char* header, std::int16_t sample_count,
                              std::int16_t* value1, std::int16_t* value2, std::int16_t* value3,
                              std::int16_t* samples) {
  // The only check made here; every other argument is checked by read_sample_trace.
  if (open == nullptr) return plclink::kErrBadArgument;
  TraceRequest request;
  request.parent = parent;
  request.station = station;
  request.no_dialog = no_dialog != 0;
  request.header = header;
  request.sample_count = sample_count;
  request.values[0] = value1;
  request.values[1] = value2;
  request.values[2] = value3;
  request.samples = samples;
  return read_sample_trace(*open, request);
}
