// Exports of the command template.
#include "plclink/commands.h"

#include "commands/command_template.h"
#include "commands/contact_read.h"
#include "plclink/codes.h"

using namespace plclink;

// A null record gives kErrBadArgument; any other record is passed to get_response, and its result
// is returned as it stands.
PLCLINK_API std::int32_t QorGetResponse(RequestRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return get_response(*record);
}

// A null open record gives kErrBadArgument before anything else is looked at; read_contacts checks
// the remaining arguments itself.
PLCLINK_API std::int32_t QorRCCb(OpenRecord* open, std::int16_t station, std::int16_t kind,
                                 std::int16_t start, std::int16_t count, std::int16_t* bits) {
  if (open == nullptr) return kErrBadArgument;
  return read_contacts(*open, station, kind, start, count, bits);
}
