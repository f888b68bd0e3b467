/*
 * Implements the models behind one Ethernet station's page and its reception-permission form,
 * along with the keystroke rules for the IP address boxes. address_digit_taken and address_arrow
 * judge a key from the box's text, caret and selection alone, so no widget is needed to test them.
 * ReceptionModel copies a given Reception into its controls and, on ok(), builds the answer back
 * from given_ with the edited values laid over it. StationPage keeps two copies of the entry:
 * shown_ is the working copy that take_page and take_reception write into, and kept_ is the entry
 * as loaded. page_changed compares the two, and drop_page restores shown_ from kept_.
 */
#include "windows/ether_page.h"

#include <cstring>

#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "records/ether_texts.h"

namespace lanevents {
namespace {

using editorshared::StatusColour;
using editorshared::Table;

// An address part must stay below this; the first digit prefix that reaches 256 refuses the key.
constexpr int kAddressLimit = 256;

}  // namespace

// Builds the text the key would leave behind, then reads its leading digits. Example: "25" with
// the caret at 2 and '6' gives "256", whose value reaches 256, so the key is refused. "25 " with
// '0' at 2 gives "250 ", which trims to 250 and is taken.
bool address_digit_taken(std::string_view text, int caret, int selection_start,
                         int selection_length, char digit) {
  // A non-digit is reported as not taken; the caller decides what such a key does.
  if (digit < '0' || digit > '9') return false;
  std::string result(text);
  const int size = static_cast<int>(result.size());
  // A selection is replaced: it is erased, cut short at the text's end, and the caret moves to its
  // start. Example: "255" fully selected plus '3' leaves "3".
  if (selection_length > 0 && selection_start >= 0 && selection_start < size) {
    result.erase(static_cast<std::size_t>(selection_start),
                 static_cast<std::size_t>(std::min(selection_length, size - selection_start)));
    caret = selection_start;
  }
  // The clamp keeps insert() in range even when the caller passes a caret beyond the text.
  caret = std::clamp(caret, 0, static_cast<int>(result.size()));
  result.insert(static_cast<std::size_t>(caret), 1, digit);
  // Trailing blanks are ignored, and the loop stops at the first non-digit, so only the leading
  // digits count.
  const std::string_view trimmed = editorshared::trim_blanks_right(result);
  int value = 0;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // The check runs on every prefix. "99" with '3' at 0 gives 3, 39, then 399, and returns false
    // at 399.
    if (value >= kAddressLimit) return false;
  }
  return true;
}

// Left moves back only from caret 0 with nothing selected. Right moves on once the caret reaches
// kAddressChars, and it ignores the selection.
AddressMove address_arrow(bool left, int caret, int selection_length) {
  if (left) return caret == 0 && selection_length == 0 ? AddressMove::previous : AddressMove::stay;
  return caret >= static_cast<int>(kAddressChars) ? AddressMove::next : AddressMove::stay;
}

// ----------------------------------------------------------- EthernetAllIn

ReceptionModel::ReceptionModel(editorshared::EditorSession& session, std::string caption,
                               Reception given)
    : FormModel(session, std::move(caption)),
      pc_number(given.pc_number),
      event(editorshared::text_after(given.event_text, 1)),
      wait(given.wait == 0 ? kAutomaticShows : given.wait),
      automatic(given.wait == 0),
      given_(std::move(given)) {}

// When begin() fails, nothing is shown and nothing is answered. Starting from given_ carries
// plc_number and ipunit through untouched, since the form has no controls for them.
std::optional<Reception> ReceptionModel::ok() {
  if (!begin()) return std::nullopt;
  show_status(text(Table::information, msg::kWait), StatusColour::blue);
  std::optional<Reception> answer;
  Reception r = given_;
  r.pc_number = pc_number;
  // The box holds the text without its "V", so the prefix is put back before bit_device parses it
  // into kind and number.
  r.event_text = "V" + event;
  // An empty box names no event.
  if (event.empty() || !editorshared::bit_device(r.event_text, r.event_kind, r.event_number)) {
    show_status(text(Table::exclamation, msg::kOutOfRange), StatusColour::red);
    request_focus("txtDevice0", true);
  } else {
    // 0 stands for automatic. The constructor maps it back to automatic = true and shows
    // kAutomaticShows in the wait box.
    r.wait = automatic ? 0 : wait;
    answer = r;
    clear_status();
  }
  // end() pairs with the successful begin() on both the refused path and the accepted path.
  end();
  return answer;
}

void ReceptionModel::help() {
  session().neighbours.help(kHelpContext);
}

// --------------------------------------------------------------- EthernetIn

StationPage::StationPage(editorshared::ListModel& list, std::size_t item,
                         std::vector<std::string> devices)
    : InputPageModel(list, item), devices_(std::move(devices)) {}

// shown_ and kept_ start equal, so page_changed stays false until something is edited.
void StationPage::show_record(std::size_t line) {
  shown_ = station_of(list().record(line));
  kept_ = shown_;
  show_entry(shown_);
}

// Fills the fields from an entry without touching shown_ or kept_, which lets drop_page reuse it.
// used and ipunit are true only for a stored 1. unit_name is read up to its first NUL, bounded by
// the field's size.
void StationPage::show_entry(const StationEntry& e) {
  const EtherStationRecord& r = e.record;
  StationFields& f = fields;
  f.used = r.used == 1;
  editorshared::show_switched(
      {&r.first_trigger, &r.second_trigger, &r.notify_contact, &r.connected_event}, r.time_limit, e,
      f);
  f.ipunit = r.connection_type == 1;
  f.comm_timeout = r.address_word;
  f.connect_timeout = r.contact_time;
  for (std::size_t i = 0; i < 4; ++i) f.address[i] = std::to_string(r.ip[i]);
  f.partner_port = std::to_string(r.port);
  f.pc_port = std::to_string(r.pc_port);
  f.pc_number = r.own_station;
  f.name = std::string(editorshared::cut_at_nul(std::string_view(r.unit_name, sizeof r.unit_name)));
}

// The pointers reach into shown_.record, so take_switched and check_switched work on the working
// copy and not on kept_.
editorshared::SwitchedTriggers StationPage::triggers() {
  EtherStationRecord& r = shown_.record;
  return {&r.first_trigger, &r.second_trigger, &r.notify_contact, &r.connected_event};
}

void StationPage::set_no_limit(bool on) {
  editorshared::set_no_limit(fields, on);
  notify();
}

// Everything comes from shown_ except IPUNIT, which is read from the live checkbox. word90 is
// handed over as the reception's computer number.
Reception StationPage::reception() const {
  const EtherStationRecord& r = shown_.record;
  return Reception{r.station,        fields.ipunit,      r.word90,        shown_.permit_text,
                   r.reception_kind, r.reception_number, r.reception_time};
}

// The wait and the computer number are narrowed to 16 bits for the record, and the event text is
// kept as the permit text.
void StationPage::take_reception(const Reception& answer) {
  EtherStationRecord& r = shown_.record;
  r.word90 = static_cast<std::int16_t>(answer.pc_number);
  r.reception_kind = answer.event_kind;
  r.reception_number = answer.event_number;
  r.reception_time = static_cast<std::int16_t>(answer.wait);
  shown_.permit_text = answer.event_text;
  notify();
}

// The reverse of show_entry. comm_timeout is stored in address_word, and the address parts and
// ports go back through take_number.
void StationPage::take_page() {
  EtherStationRecord& r = shown_.record;
  StationFields& f = fields;
  r.used = f.used ? 1 : 0;
  editorshared::take_switched(f, devices_, triggers(), r.time_limit, shown_);
  r.connection_type = f.ipunit ? 1 : 0;
  r.address_word = static_cast<std::int16_t>(f.comm_timeout);
  r.contact_time = static_cast<std::int16_t>(f.connect_timeout);
  for (std::size_t i = 0; i < 4; ++i) r.ip[i] = editorshared::take_number(f.address[i]);
  r.port = editorshared::take_number(f.partner_port);
  r.pc_port = editorshared::take_number(f.pc_port);
  r.own_station = static_cast<std::int16_t>(f.pc_number);
  // The name's 40 bytes end before a character they would split.
  const std::string name = editorshared::nul_padded(f.name, sizeof r.unit_name);
  // The whole padded buffer is copied, so any bytes after the name's end are overwritten with the
  // padding.
  std::memcpy(r.unit_name, name.data(), name.size());
}

// The records are compared member by member, unused filler arrays included, and the five device
// texts are compared as well. An edit to any of these makes the page dirty.
bool StationPage::page_changed() const {
  const EtherStationRecord& a = shown_.record;
  const EtherStationRecord& b = kept_.record;
  return a.used != b.used || std::memcmp(a.unit_name, b.unit_name, sizeof a.unit_name) != 0 ||
         std::memcmp(a.unused42, b.unused42, sizeof a.unused42) != 0 ||
         a.first_trigger.flag != b.first_trigger.flag ||
         a.second_trigger.flag != b.second_trigger.flag || a.time_limit != b.time_limit ||
         a.connection_type != b.connection_type || a.address_word != b.address_word ||
         a.station != b.station || std::memcmp(a.ip, b.ip, sizeof a.ip) != 0 || a.port != b.port ||
         a.pc_port != b.pc_port || a.own_station != b.own_station ||
         a.notify_contact.flag != b.notify_contact.flag ||
         a.connected_event.flag != b.connected_event.flag || a.word90 != b.word90 ||
         a.reception_time != b.reception_time || a.contact_time != b.contact_time ||
         std::memcmp(a.unused, b.unused, sizeof a.unused) != 0 ||
         shown_.once_text != kept_.once_text || shown_.always_text != kept_.always_text ||
         shown_.contact_text != kept_.contact_text || shown_.event_text != kept_.event_text ||
         shown_.permit_text != kept_.permit_text;
}

// The message is shown red and focus goes to the named control; the true argument is passed
// straight to request_focus.
void StationPage::refuse(std::size_t message, const char* control) {
  show_status(text(Table::exclamation, message), StatusColour::red);
  request_focus(control, true);
}

// The partner port must lie between kPortLowest and kPortHighest. The computer port may also be 0,
// so a computer port of "1" is refused while "0" passes.
int StationPage::check_before_leaving() {
  const long partner = port_number(fields.partner_port);
  if (partner < kPortLowest || partner > kPortHighest) {
    refuse(msg::kOutOfRange, "txtNumber1");
    return editorshared::kPageInvalid;
  }
  const long pc = port_number(fields.pc_port);
  if (pc < 0 || (pc > 0 && pc < kPortLowest) || pc > kPortHighest) {
    refuse(msg::kOutOfRange, "txtNumber2");
    return editorshared::kPageInvalid;
  }
  // Collisions are looked for only when this station is used. An unused station may share a port
  // freely.
  if (fields.used) {
    const std::vector<EtherStationRecord> stations = stations_of(list());
    const EtherGeneralRecord general = general_of(list().general()).record;
    // item() is passed so that the station's own stored port is never counted as a collision with
    // itself.
    switch (port_collision(general, stations, static_cast<int>(pc), item())) {
      case PortCollision::receive_port:
        refuse(msg::kReceivePort, "txtNumber2");
        return editorshared::kPageInvalid;
      case PortCollision::station_port:
        refuse(msg::kStationPort, "txtNumber2");
        return editorshared::kPageInvalid;
      case PortCollision::none:
        break;
    }
  }
  return editorshared::kPageValid;
}

int StationPage::check_page() {
  // check_switched returns the index of the first refused device box, or kSwitchedDevices when
  // every box passes. That index also picks the control that receives focus.
  const std::size_t refused = editorshared::check_switched(fields, shown_, triggers());
  if (refused < editorshared::kSwitchedDevices) {
    refuse(msg::kOutOfRange, editorshared::kSwitchedBoxes[refused]);
    return editorshared::kPageInvalid;
  }
  return editorshared::kPageValid;
}

// Discards the edits: the working copy goes back to the loaded entry and the fields are redrawn
// from it.
void StationPage::drop_page() {
  shown_ = kept_;
  show_entry(shown_);
}

}  // namespace lanevents
