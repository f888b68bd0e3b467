// The flat exports of modemlink.
#include "modemlink/modemlink.h"

#include "api/modem_entry.h"

// Copies the flat arguments into EntryArguments and runs the dialog.
MODEMLINK_API std::int32_t QorModemEntry(plclink::OpenRecord* record, const char* program_key,
                                         std::uint32_t parent, const char* caption,
                                         const char* help_file, const std::int32_t* help_contexts,
                                         std::int32_t /*reserved*/, const std::int16_t* kind_flags,
                                         std::int32_t kind_count, std::int32_t* kind_index,
                                         std::int32_t mode) {
  // Without a record or program key, nothing is shown and the result is Cancel.
  if (record == nullptr || program_key == nullptr) return kModemEntryCancel;
  try {
    modemlink::EntryArguments args;
    args.record = record;
    args.program_key = program_key;
    // A null caption or help file becomes an empty string.
    args.caption = caption != nullptr ? caption : "";
    args.help_file = help_file != nullptr ? help_file : "";
    args.help_contexts = help_contexts;
    args.kind_flags = kind_flags;
    args.kind_count = kind_count;
    args.kind_index = kind_index;
    args.mode = mode;
    return modemlink::run_modem_entry(std::move(args), parent);
  } catch (...) {
    return kModemEntryCancel;
  }
}

// Always returns 0. A null help pointer clears the callback.
MODEMLINK_API std::int32_t SetModemCallHelp(void (*help)(std::int32_t)) {
  modemlink::set_help_callback(help);
  return 0;
}
