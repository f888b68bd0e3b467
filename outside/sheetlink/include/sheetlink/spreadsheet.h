// The spreadsheet half of sheetlink: what a spreadsheet (or the sheetctl
// client that stands in for one) does with the main program. It posts
// requests and commands to the registered main program and waits, bounded,
// for the answer; reads and writes events; takes what the main program
// announced (display values, file and macro requests, mail status) and
// answers it; reads and acknowledges the message channels.
//
// One exchange that the main program answers (request, batch, command,
// cyclic command, station check, mail reset and the three answers) is open
// at a time, whoever opened it; another one is refused until it is answered
// or its requester stops waiting. What the main program answers late for an
// exchange whose requester gave up is not taken for a newer one's answer.
// The kinds it answers without fetching anything (station check, mail reset
// and the three answers) cannot be told apart by their answers: while one
// given up is still owed its answer, another of these kinds is refused. A
// post the main program does not take is reported, and the exchange is
// closed again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheetlink/export.h"
#include "sheetlink/records.h"

namespace sheetlink {

enum class Failure {
  none,
  busy,             // another exchange is open
  no_main_program,  // none registered, or it has ended
  not_taken,        // the main program took the post in no time
  timed_out,        // posted, but not answered in time
  bad_input,        // an argument out of range
  no_state,         // the shared state cannot be opened or stayed locked
};

struct Outcome {
  Failure failure = Failure::none;
  std::int16_t code = 0;  // the main program's answer (SheetAck), when answered
  std::string message;    // what went wrong, for a person
  bool answered() const { return failure == Failure::none; }
};

struct BatchItem {
  SheetRequest request{};
  SheetValue value{};
};

struct MailPaths {
  std::int16_t definition = 0;  // 0 .. 99
  std::string book;             // at most 299 bytes each
  std::string cell_data;
};

struct DisplayValues {
  std::vector<DisplayRecord> records;
  std::vector<DisplayText> texts;
};

struct MailStatus {
  std::int16_t definition = 0;
  MailStatusRecord record{};
};

struct MessageChannelView {
  std::int16_t channel = 0;
  bool window = false;          // a live window is registered
  std::uint32_t window_id = 0;
  bool shown = false;           // a message is up (not closed with 104)
  bool acknowledged = false;    // its button was pressed since it came
  std::int16_t code = 0;        // the last code
  std::int16_t button = 0;      // channels 0 and 3
  std::string text;             // as kept, in the Japanese code page
};

struct LinkStatus {
  bool main_program = false;    // a live main program is registered
  std::uint32_t main_window = 0;
  std::int32_t message_base = 0;
  std::int16_t busy = 0;
  std::int16_t link_state = 0;
  std::int16_t com_port = 0;
  std::int16_t collecting = 0;
  bool exchange_open = false;
};

class SHEETLINK_CXX_API Spreadsheet {
 public:
  // Opens the shared state; nullptr (and `why`) when it cannot.
  static std::unique_ptr<Spreadsheet> open(std::string* why = nullptr);
  ~Spreadsheet();
  Spreadsheet(const Spreadsheet&) = delete;
  Spreadsheet& operator=(const Spreadsheet&) = delete;

  // Exchanges the main program answers. `result` receives the value area
  // the main program put, and stays empty when it put none.
  Outcome request(const SheetRequest& request, const SheetValue& value, const SheetExtra& extra,
                  std::optional<SheetValue>& result, std::uint32_t timeout_ms);
  Outcome batch(std::span<const BatchItem> items, std::uint32_t timeout_ms);
  Outcome command(std::int16_t type, std::string_view book, std::string_view sheet,
                  std::uint32_t timeout_ms);
  Outcome cyclic(std::int16_t timer, std::int16_t state, std::int32_t interval_s,
                 std::uint32_t timeout_ms);
  Outcome station_check(std::uint32_t timeout_ms);
  // Keeps the paths that SheetPutMailData hands out for each definition,
  // then tells the main program that the mail status was taken.
  Outcome mail_reset(std::span<const MailPaths> paths, std::uint32_t timeout_ms);
  Outcome answer_display(std::uint32_t timeout_ms);
  Outcome answer_files(std::uint32_t timeout_ms);
  Outcome answer_macros(std::uint32_t timeout_ms);
  // Collection on or off: the main program takes these at once and does
  // not answer them.
  Outcome collect(bool on);

  // Events 0 .. 1599.
  std::optional<bool> event(std::int16_t number);
  bool set_event(std::int16_t number, bool on);
  std::optional<EventTable> events();
  bool write_events(const EventTable& table);

  // The announcement (a link state) and what it announced. Taking the link
  // state tells the main program that the announcement was seen.
  std::int16_t take_link_state();
  DisplayValues take_display_values();
  // The file requests up to the entry of 0xFF bytes that may close the list.
  std::vector<FileRequest> take_file_requests();
  std::optional<std::array<std::int16_t, kMacroRequestCount>> take_macro_requests();
  std::vector<MailStatus> take_mail_status();

  // Message channels 0, 1 and 3.
  std::optional<MessageChannelView> message(std::int16_t channel);
  // As the channel's button does: channel 3 makes the modem cancel known.
  bool ack_message(std::int16_t channel);

  LinkStatus status();

  struct Impl;
 private:
  explicit Spreadsheet(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sheetlink
