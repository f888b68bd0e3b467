/*
 * Writes what the main program returned as UTF-8 lines on an output stream, one print function per
 * kind of record. Fixed code-page fields are read up to their first NUL through utf8 and converted
 * without failing; doubles go through number so every printer shows them the same way. Button and
 * channel codes become names through the two lookup functions, and event numbers become the "V"
 * form that parse_event reads back.
 */
#include "printing.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace sheetctl {

namespace {

// With no NUL in the field, all N bytes are used, so a full field is still read within its bounds.
template <std::size_t N>
std::string utf8(const char (&field)[N]) {
  const auto end = std::find(field, field + N, '\0');
  return platform::cp932_to_utf8_lossy(std::string_view(field, static_cast<std::size_t>(end - field)));
}

std::string number(double value) {
  char text[64];
  // %.15g prints 100 as "100", 0.1 as "0.1" and 1e20 as "1e+20"; 64 bytes hold any such result.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

const char* button_name(std::int16_t button) {
  switch (button) {
    case sheetlink::kShowWithCancel: return "Cancel";
    case sheetlink::kShowWithOk: return "OK";
    case sheetlink::kShowTextOnly: return "none";
    case sheetlink::kShowWithForcedQuit: return "Forced quit";
    // Any code not listed prints as "-".
    default: return "-";
  }
}

const char* channel_name(std::int16_t channel) {
  switch (channel) {
    case sheetlink::kChannelMessage: return "message";
    case sheetlink::kChannelError: return "error";
    // Every channel other than message and error prints as "modem".
    default: return "modem";
  }
}

}  // namespace

// The inverse of parse_event's V form: 18 gives "V12" and 1599 gives "V99F".
std::string event_name(int n) { return "V" + std::to_string(n / 16) + "0123456789ABCDEF"[n % 16]; }

void print_value(std::ostream& out, const sheetlink::SheetValue& value) {
  out << "value " << number(value.value) << " text \"" << utf8(value.text) << "\" colour " << value.text_colour
      << " background " << value.back_colour << "\n";
}

void print_display_values(std::ostream& out, const sheetlink::DisplayValues& values) {
  out << "display values: " << values.records.size() << "\n";
  for (std::size_t i = 0; i < values.records.size(); ++i) {
    const sheetlink::DisplayRecord& r = values.records[i];
    // Text i is read alongside record i, so texts must hold at least as many entries as records.
    const sheetlink::DisplayText& t = values.texts[i];
    out << "  cell " << r.cell[0] << "," << r.cell[1] << " station " << r.station << " type " << r.type
        << " format " << r.format << " word " << r.values[0] << " value " << number(t.value) << " text \""
        << utf8(t.text) << "\" colour " << t.text_colour << " background " << t.back_colour << "\n";
  }
}

void print_file_requests(std::ostream& out, const std::vector<sheetlink::FileRequest>& files) {
  out << "file requests: " << files.size() << "\n";
  for (const sheetlink::FileRequest& f : files) {
    out << "  station " << f.station << " cell " << f.cell[0] << "," << f.cell[1] << " file \""
        << utf8(f.file_name) << "\" number " << f.number << " event " << f.event_number << " value "
        << f.event_value << " variant " << f.variant << "\n";
  }
}

void print_macro_requests(std::ostream& out, const std::array<std::int16_t, sheetlink::kMacroRequestCount>& macros) {
  out << "macro requests:";
  for (std::int16_t m : macros) {
    // Empty slots are skipped, so with none in use only "macro requests:" is printed.
    if (m != sheetlink::kNoMacroRequest) out << " " << m;
  }
  out << "\n";
}

void print_mail_status(std::ostream& out, const std::vector<sheetlink::MailStatus>& status) {
  out << "mail status: " << status.size() << "\n";
  for (const sheetlink::MailStatus& s : status) {
    const sheetlink::MailStatusRecord& r = s.record;
    out << "  definition " << s.definition << " cell data " << r.cell_data << " all sheets " << r.all_sheets
        << " attach book " << r.attach_book << " sheet \"" << utf8(r.sheet) << "\" cells " << utf8(r.start_cell)
        << ":" << utf8(r.end_cell) << "\n";
  }
}

void print_message_channel(std::ostream& out, const sheetlink::MessageChannelView& view) {
  out << "channel " << view.channel << " (" << channel_name(view.channel) << "): window "
      << (view.window ? "yes" : "no") << ", " << (view.shown ? "shown" : "closed");
  // The error channel shows no button, so its button and pressed state are left out.
  if (view.channel != sheetlink::kChannelError) {
    out << ", button " << button_name(view.button) << (view.acknowledged ? " (pressed)" : "");
  }
  out << ", text \"" << platform::cp932_to_utf8_lossy(view.text) << "\"\n";
}

void print_status(std::ostream& out, const sheetlink::LinkStatus& status) {
  out << "main program: " << (status.main_program ? "running" : "none") << "\n";
  // The message base is shown only while a main program runs.
  if (status.main_program) out << "message base: " << status.message_base << "\n";
  out << "busy: " << status.busy << "\n";
  out << "link state: " << status.link_state << "\n";
  out << "COM port: ";
  if (status.com_port == sheetlink::kComPortNone) {
    out << "none";
  } else if (status.com_port == sheetlink::kComPortUsb) {
    out << "USB";
  } else {
    // Other values print as a port number, so 3 gives "COM3".
    out << "COM" << status.com_port;
  }
  out << "\n";
  out << "collecting: " << status.collecting << "\n";
  out << "open exchange: " << (status.exchange_open ? "yes" : "no") << "\n";
}

}  // namespace sheetctl
