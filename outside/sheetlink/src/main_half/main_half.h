// The main program's half behind the flat functions: each takes checked
// arguments, works on the shared state under its lock and returns a code.
#pragma once

#include <cstdint>

#include "sheetlink/records.h"

namespace sheetlink::main_half {

// Registration and the exchange the spreadsheet side opened.
std::int16_t set_main_window(std::uint32_t window);
std::int16_t acknowledge(std::int16_t code);
std::int16_t get_request(SheetRequest& request, SheetValue& value, SheetExtra& extra);
std::int16_t get_batch_item(SheetRequest& request, SheetValue& value, std::int16_t item);
std::int16_t put_result(const SheetValue& value);
std::int16_t get_command(SheetCommandRecord& record, char* book, char* sheet);
std::int16_t get_cyclic_command(std::int16_t& timer, std::int16_t& state, std::int32_t& interval);

// State read by the spreadsheet side.
std::int16_t set_busy(std::int16_t busy);
std::int16_t set_com_port(std::int16_t port);
std::int16_t is_collecting();
std::int16_t set_link_state(std::int16_t code);
std::int16_t get_link_state(std::int16_t& state);
std::int16_t clear_link_state(std::int16_t& state);

// Events.
std::int16_t get_event(std::int16_t event);
std::int16_t set_event(std::int16_t event, std::int16_t state);
std::int16_t read_events(EventTable& table);
std::int16_t write_events(const EventTable& table);

// Hand-overs.
std::int16_t put_display_values(const DisplayRecord* records, const DisplayText* texts, std::int16_t count);
std::int16_t put_file_requests(const FileRequest* table, std::int16_t count);
std::int16_t put_macro_requests(const std::int16_t* table);
std::int16_t put_mail_status(std::int16_t definition, const MailStatusRecord& record);
std::int16_t put_mail_data(std::int16_t definition, MailDataBuffer& buffer);

}  // namespace sheetlink::main_half
