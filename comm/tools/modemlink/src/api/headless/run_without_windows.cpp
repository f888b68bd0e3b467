// A build without Qt has no windows to show the dialog in.
#include "api/modem_entry.h"
#include "modemlink/modemlink.h"

namespace modemlink {

int run_modem_entry(EntryArguments, std::uint32_t, modem::Prompts*, modem::Timers*) {
  return kModemEntryCancel;
}

}  // namespace modemlink
