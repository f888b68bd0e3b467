// How sheetctl shows the records it takes: one line each, texts in UTF-8.
#pragma once

#include <array>
#include <ostream>
#include <vector>

#include "sheetlink/records.h"
#include "sheetlink/spreadsheet.h"

namespace sheetctl {

void print_value(std::ostream& out, const sheetlink::SheetValue& value);
void print_display_values(std::ostream& out, const sheetlink::DisplayValues& values);
void print_file_requests(std::ostream& out, const std::vector<sheetlink::FileRequest>& files);
void print_macro_requests(std::ostream& out,
                          const std::array<std::int16_t, sheetlink::kMacroRequestCount>& macros);
void print_mail_status(std::ostream& out, const std::vector<sheetlink::MailStatus>& status);
void print_message_channel(std::ostream& out, const sheetlink::MessageChannelView& view);
void print_status(std::ostream& out, const sheetlink::LinkStatus& status);
// "V12" for event 18.
std::string event_name(int number);

}  // namespace sheetctl
