// Flat exports of the main program's half.
#include <dlfcn.h>

#include <mutex>

#include "main_half/main_half.h"
#include "platform/folders.h"
#include "sheetlink/sheetlink.h"

using namespace sheetlink;

// Registers the window that receives the spreadsheet side's exchanges, or withdraws it with 0.
// main_half rejects a nonzero window that is not alive with kErrArgument. Registering also clears
// the collecting flag and any answer still owed.
SHEETLINK_API std::int16_t SheetSetMainWindow(std::uint32_t window) { return main_half::set_main_window(window); }

// Closes the exchange this thread took up, with the given code. main_half turns "nothing pending"
// into kOk, so a late or repeated acknowledgement is not reported as an error.
SHEETLINK_API std::int16_t SheetAck(std::int16_t code) { return main_half::acknowledge(code); }

SHEETLINK_API std::int16_t SheetSetBusy(std::int16_t busy) { return main_half::set_busy(busy); }

SHEETLINK_API std::int16_t SheetGetRequest(SheetRequest* request, SheetValue* value, SheetExtra* extra) {
  // Every out-pointer is checked here so main_half can work on references. Any null gives
  // kErrArgument before the shared state is touched.
  if (request == nullptr || value == nullptr || extra == nullptr) return kErrArgument;
  return main_half::get_request(*request, *value, *extra);
}

// item counts from 1. main_half accepts 1 up to the batch count, capped at kBatchItemMax, and
// zeroes both outputs on any failure.
SHEETLINK_API std::int16_t SheetGetBatchItem(SheetRequest* request, SheetValue* value, std::int16_t item) {
  if (request == nullptr || value == nullptr) return kErrArgument;
  return main_half::get_batch_item(*request, *value, item);
}

// Stored only while a single request is still open. The requester hands a result back only when
// this call set result_put.
SHEETLINK_API std::int16_t SheetPutResult(const SheetValue* value) {
  if (value == nullptr) return kErrArgument;
  return main_half::put_result(*value);
}

// book and sheet may be null. When given, each receives the whole fixed-size field of the command
// record: terminated, and zeroed when no command was open.
SHEETLINK_API std::int16_t SheetGetCommand(SheetCommandRecord* record, char* book, char* sheet) {
  if (record == nullptr) return kErrArgument;
  return main_half::get_command(*record, book, sheet);
}

SHEETLINK_API std::int16_t SheetGetCyclicCommand(std::int16_t* timer, std::int16_t* state, std::int32_t* interval) {
  if (timer == nullptr || state == nullptr || interval == nullptr) return kErrArgument;
  return main_half::get_cyclic_command(*timer, *state, *interval);
}

SHEETLINK_API std::int16_t SheetGetEvent(std::int16_t event) { return main_half::get_event(event); }

SHEETLINK_API std::int16_t SheetSetEvent(std::int16_t event, std::int16_t state) {
  return main_half::set_event(event, state);
}

SHEETLINK_API std::int16_t SheetReadEvents(EventTable* table) {
  if (table == nullptr) return kErrArgument;
  return main_half::read_events(*table);
}

SHEETLINK_API std::int16_t SheetWriteEvents(const EventTable* table) {
  if (table == nullptr) return kErrArgument;
  return main_half::write_events(*table);
}

SHEETLINK_API std::int16_t SheetSetLinkState(std::int16_t code) { return main_half::set_link_state(code); }

SHEETLINK_API std::int16_t SheetGetLinkState(std::int16_t* state) {
  if (state == nullptr) return kErrArgument;
  return main_half::get_link_state(*state);
}

SHEETLINK_API std::int16_t SheetClearLinkState(std::int16_t* state) {
  if (state == nullptr) return kErrArgument;
  return main_half::clear_link_state(*state);
}

// No pointer check here. main_half accepts null arrays only with count 0, and rejects a count over
// kDisplayRecordMax with kErrTooLarge.
SHEETLINK_API std::int16_t SheetPutDisplayValues(const DisplayRecord* records, const DisplayText* texts,
                                                 std::int16_t count) {
  return main_half::put_display_values(records, texts, count);
}

SHEETLINK_API std::int16_t SheetPutFileRequests(const FileRequest* table, std::int16_t count) {
  return main_half::put_file_requests(table, count);
}

// main_half copies as many entries as the shared macro table holds, so the caller's array must be
// at least that long.
SHEETLINK_API std::int16_t SheetPutMacroRequests(const std::int16_t* table) {
  if (table == nullptr) return kErrArgument;
  return main_half::put_macro_requests(table);
}

SHEETLINK_API std::int16_t SheetPutMailStatus(std::int16_t definition, const MailStatusRecord* record) {
  if (record == nullptr) return kErrArgument;
  return main_half::put_mail_status(definition, *record);
}

// Fills buffer from the shared area, not the other way round. The buffer is cleared first, then
// given the mail data the spreadsheet side left for that definition.
SHEETLINK_API std::int16_t SheetPutMailData(std::int16_t definition, MailDataBuffer* buffer) {
  if (buffer == nullptr) return kErrArgument;
  return main_half::put_mail_data(definition, *buffer);
}

SHEETLINK_API std::int16_t SheetSetComPort(std::int16_t port) { return main_half::set_com_port(port); }

// Gives 1 only while the registered main program is alive and its last answered start or reload
// succeeded. Gives 0 when the shared state cannot be opened.
SHEETLINK_API std::int16_t SheetIsCollecting() { return main_half::is_collecting(); }

namespace {

using NetworkType = std::int16_t (*)();

// commonlib's network type, bound by name the first time it is asked for:
// from the program when it has commonlib loaded (the editors that ask do),
// else from the commonlib beside this library. Linked outright, commonlib
// and its windowed half would load with every spreadsheet-side program.
NetworkType network_type_function() {
  // The once_flag makes the lookup run once per process, even with concurrent callers. A failed
  // lookup is kept as null and never retried.
  static std::once_flag bound;
  static NetworkType function = nullptr;
  std::call_once(bound, [] {
    // RTLD_DEFAULT searches the symbols already loaded into the process.
    void* address = ::dlsym(RTLD_DEFAULT, "commonlib_W_sNetworkType");
    if (address == nullptr) {
      // module_path of a function in this library yields this library's own file, so its folder is
      // where a neighbouring libcommonlib.so is looked for.
      const auto folder = platform::module_path(reinterpret_cast<const void*>(&network_type_function)).parent_path();
      // Kept loaded for the rest of the run.
      if (void* library = ::dlopen((folder / "libcommonlib.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        address = ::dlsym(library, "commonlib_W_sNetworkType");
      }
    }
    function = reinterpret_cast<NetworkType>(address);
  });
  return function;
}

// What commonlib answers when the settings cannot be read: another network.
constexpr std::int16_t kOtherNetwork = 3;

}  // namespace

// Falls back to kOtherNetwork when neither lookup found the function.
SHEETLINK_API std::int16_t sheetlink_W_sNetworkTypeModem() {
  const NetworkType function = network_type_function();
  return function != nullptr ? function() : kOtherNetwork;
}
