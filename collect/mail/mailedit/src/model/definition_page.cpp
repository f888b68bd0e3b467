/*
 * Models the mail definition dialog without its widgets. A DefinitionPage holds one definition in
 * page_, copied from its own page list or else from the editor's CMailDataArray, and show spreads
 * it into a PageForm that the widgets edit. Leaving a page runs check_controls, then
 * apply_controls to read the form back into page_, then commit_page to keep page_ in page_list_
 * when it differs from its stored state. Only exit writes page_list_ into the array, by definition
 * number, so the array is untouched until exit succeeds. The helpers above the class load the
 * relay device choices, fetch a message line, and test cell references and device texts through
 * commonlib.
 */
#include "model/definition_page.h"

#include <algorithm>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "commonlib/list_control.h"
#include "commonlib/messages.h"
#include "model/address_list.h"
#include "model/definition_list.h"
#include "model/edit_texts.h"

namespace mailedit {
namespace {

// Device section handed to commonlib_T_DeviceSet when the relay device list is loaded.
constexpr const char* kDeviceSection = "SendMail";
// Passed as the last argument of both commonlib_T_DeviceSet and commonlib_T_GetDeviceCode, so the
// names and their codes come from the same selection.
constexpr std::int16_t kBitDevices = 1;
// File, line and language arguments of commonlib_K_ErrMsgFileSearch in missing_devices_text.
constexpr std::int16_t kGeneralMessages = 4;
constexpr std::int16_t kMissingDevicesLine = 281;
constexpr std::int16_t kEnglish = 1;

// Collects the items commonlib writes into a ListControl as plain strings, so load_relay_devices
// can read the device names without a widget.
class NameList final : public commonlib::ListControl {
 public:
  std::vector<std::string> names;
  void clear() override { names.clear(); }
  void add_item(std::string_view text) override { names.emplace_back(text); }
};

// A device text without its device letter.
std::string without_letter(const std::string& text) { return text.empty() ? text : text.substr(1); }

// Succeeds only when commonlib_K_Get_Device returns 0 and the parsed kind is kMailTriggerRelay.
// number is written only on success, so a caller's 0 stays 0 on failure. Callers prepend "M"
// because show strips the letter from the form text.
bool parses_as_relay(const std::string& text, std::int32_t* number = nullptr) {
  std::int16_t kind = 0;
  std::int32_t value = 0;
  if (commonlib_K_Get_Device(text.c_str(), &kind, &value) != 0 || kind != kMailTriggerRelay) return false;
  if (number != nullptr) *number = value;
  return true;
}

// Any kind that commonlib_K_Get_Fmr accepts with result 0 passes, because the kind is not tested.
// Callers prepend "V" to the letterless form text.
bool parses_as_event(const std::string& text, std::int32_t* number = nullptr) {
  std::int16_t kind = 0;
  std::int32_t value = 0;
  if (commonlib_K_Get_Fmr(text.c_str(), &kind, &value) != 0) return false;
  if (number != nullptr) *number = value;
  return true;
}

}  // namespace

// A zero result from commonlib_T_DeviceSet gives an empty vector. Otherwise each name is paired
// with its code, in list order, and PageForm::device indexes into this order.
std::vector<RelayDeviceChoice> load_relay_devices() {
  NameList list;
  std::vector<RelayDeviceChoice> devices;
  if (commonlib_T_DeviceSet(&list, kDeviceSection, kBitDevices) == 0) return devices;
  for (const std::string& name : list.names) {
    devices.push_back({name, commonlib_T_GetDeviceCode(name.c_str(), kBitDevices)});
  }
  return devices;
}

std::string missing_devices_text() {
  // The buffer starts zeroed and the search result is ignored, so a search that writes nothing
  // returns an empty string.
  char text[COMMONLIB_MESSAGE_SIZE] = {};
  (void)commonlib_K_ErrMsgFileSearch(kGeneralMessages, kMissingDevicesLine, kEnglish, text);
  return text;
}

// Accepts one or two capital letters, then a row that starts with 1 to 9 and holds only digits, up
// to 65536. For example "IV65536" passes, "IW1" fails the column test, "A0" fails the first digit,
// "a1" fails the letter test and "A65537" fails the row limit.
bool is_cell_reference(std::string_view text) {
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !upper(text[0])) return false;
  std::size_t i = 1;
  if (i < text.size() && upper(text[i])) {
    // Two letters run to IV.
    if (text[0] > 'I' || (text[0] == 'I' && text[i] > 'V')) return false;
    ++i;
  }
  // Rejects a text with no row at all, such as "A" or "AB", and a row with a leading zero.
  if (i >= text.size() || text[i] < '1' || text[i] > '9') return false;
  long row = 0;
  for (; i < text.size(); ++i) {
    if (!digit(text[i])) return false;
    row = row * 10 + (text[i] - '0');
    // Testing inside the loop stops a long digit string before row can overflow.
    if (row > 65536) return false;
  }
  return row >= 1;
}

// The number is clamped to 1..kMailDefinitionCount, so 0 opens page 1. page_list_ is still empty
// here, so stored reads from the array.
DefinitionPage::DefinitionPage(CMailDataArray& array, int number, std::vector<RelayDeviceChoice> devices)
    : array_(array), number_(std::clamp(number, 1, kMailDefinitionCount)), devices_(std::move(devices)) {
  page_ = stored(number_);
  show();
}

// Definitions changed earlier in this run win over the array. The array is zero-based while
// numbers start at 1, so number 5 reads element 4.
CMailData DefinitionPage::stored(int number) const {
  for (const CMailData& d : page_list_) {
    if (d.GetNumber() == number) return d;
  }
  return array_.GetAt(number - 1);
}

// Rebuilds form_ from page_ as a whole. The trigger, relay and event texts lose their first
// letter, which the checks add back. The node is clamped to 0..kNodeCount-1, and device stays -1
// when no loaded device has the relay's kind.
void DefinitionPage::show() {
  const CMailData& d = page_;
  PageForm f;
  f.execute = d.GetExecute();
  f.comment = d.GetComment();
  if (d.GetTriggerKind() == kMailTriggerRelay) {
    f.trigger = 0;
    f.trigger_no = without_letter(relay_text(kMailTriggerRelay, d.GetTriggerNo()));
  } else {
    f.trigger = 1;
    f.trigger_no = without_letter(event_text(d.GetTriggerNo()));
  }
  f.subject = d.GetSubject();
  f.to = d.GetAddress(0);
  f.cc = d.GetAddress(1);
  f.bcc = d.GetAddress(2);
  f.message_text = d.GetMessageText();
  f.cell_data = d.GetCellData();
  f.sheet_name = d.GetSheetName();
  f.start_cell = d.GetCell(0);
  f.end_cell = d.GetCell(1);
  f.attach_book = d.GetAttachBook(0);
  f.update_all = d.GetAttachBook(1);
  f.attach_file = d.GetAttachFile();
  f.attach_names = d.GetAttachFileName();
  f.compress = d.GetCompress();
  const CMailData::RelayDevice relay = d.GetRelayDevice();
  f.node = std::clamp<int>(relay.node, 0, kNodeCount - 1);
  f.device = -1;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    // The loop does not stop at a match, so with duplicate kinds the last index wins.
    if (devices_[i].kind == relay.kind) f.device = static_cast<int>(i);
  }
  f.relay_no = without_letter(relay_text(relay.kind, relay.number));
  // A relay trigger always shows the informing relay as on, the same rule that choose_trigger
  // applies.
  f.inform_relay = d.GetInformRelay() || d.GetTriggerKind() == kMailTriggerRelay;
  f.inform_event = d.GetInformEvent();
  f.event_no = without_letter(event_text(d.GetEventNo()));
  form_ = std::move(f);
}

// Any index other than 0 maps to the event trigger. Choosing the event trigger leaves inform_relay
// as it was, while choosing the relay trigger turns it on.
void DefinitionPage::choose_trigger(int index) {
  form_.trigger = index == 0 ? 0 : 1;
  if (form_.trigger == 0) form_.inform_relay = true;
}

// Checks run in a fixed order and the first failure is returned: cell fields only when cell_data
// is set, attachment names only when attach_file is set, the trigger number, the relay device and
// number when inform_relay is set, and the event number when inform_event is set. A default Check
// with message 0 means every check passed.
DefinitionPage::Check DefinitionPage::check_controls() const {
  const PageForm& f = form_;
  if (f.cell_data) {
    if (f.sheet_name.empty()) return {kTextSheetName, kIdSheetName};
    if (!is_cell_reference(f.start_cell)) return {kTextCellError, kIdStartCell};
    if (!is_cell_reference(f.end_cell)) return {kTextCellError, kIdEndCell};
  }
  if (f.attach_file && f.attach_names.empty()) return {kTextAttachFile, kIdAttachNames};
  const bool trigger_ok = f.trigger == 0 ? parses_as_relay("M" + f.trigger_no) : parses_as_event("V" + f.trigger_no);
  if (!trigger_ok) return {kTextOutOfRange, kIdTriggerNo};
  if (f.inform_relay) {
    // The range test runs before devices_ is indexed, and short-circuiting skips the index when no
    // valid device is chosen, for example device -1.
    const bool chosen = f.device >= 0 && f.device < static_cast<int>(devices_.size());
    // commonlib_T_DeviceCheck must return exactly 1. Any other result counts as out of range.
    if (!chosen || commonlib_T_DeviceCheck(devices_[static_cast<std::size_t>(f.device)].name.c_str(),
                                           f.relay_no.c_str(), 1) != 1) {
      return {kTextOutOfRange, kIdRelayNo};
    }
  }
  if (f.inform_event && !parses_as_event("V" + f.event_no)) return {kTextOutOfRange, kIdEventNo};
  return {};
}

// page_ is written only after every check has passed. This is why the parse results below are not
// tested and devices_[f.device] is indexed without a bound check.
bool DefinitionPage::apply_controls() {
  const Check check = check_controls();
  if (check.message != 0) {
    message_line_ = edit_text(check.message);
    return false;
  }
  message_line_.clear();
  const PageForm& f = form_;
  CMailData& d = page_;
  d.SetNumber(static_cast<std::int16_t>(number_));
  d.SetExecute(f.execute);
  d.SetComment(f.comment);
  std::int32_t trigger = 0;
  if (f.trigger == 0) {
    // Cannot fail here because check_controls parsed the same text. The parsed number is narrowed
    // to int16 when stored.
    parses_as_relay("M" + f.trigger_no, &trigger);
    d.SetTriggerKind(kMailTriggerRelay);
  } else {
    parses_as_event("V" + f.trigger_no, &trigger);
    d.SetTriggerKind(kMailTriggerEvent);
  }
  d.SetTriggerNo(static_cast<std::int16_t>(trigger));
  d.SetSubject(f.subject);
  d.SetAddress(0, f.to);
  d.SetAddress(1, f.cc);
  d.SetAddress(2, f.bcc);
  d.SetMessageText(f.message_text);
  d.SetCellData(f.cell_data);
  d.SetSheetName(f.sheet_name);
  d.SetCellArea(f.start_cell, f.end_cell);
  d.SetAttachBook(0, f.attach_book);
  d.SetAttachBook(1, f.update_all);
  d.SetAttachFile(f.attach_file, f.attach_names);
  d.SetCompress(f.compress);
  d.SetInformRelay(f.inform_relay);
  // The relay device and event number are set only while their boxes are on. Otherwise page_ keeps
  // its earlier values for them.
  if (f.inform_relay) {
    d.SetRelayDevice(static_cast<std::int16_t>(f.node), devices_[static_cast<std::size_t>(f.device)].kind,
                     static_cast<std::int16_t>(commonlib_K_get_num16(f.relay_no.c_str())));
  }
  d.SetInformEvent(f.inform_event);
  if (f.inform_event) {
    std::int32_t event = 0;
    parses_as_event("V" + f.event_no, &event);
    d.SetEventNo(static_cast<std::int16_t>(event));
  }
  return true;
}

// The comparison is made against stored(number_), so a page changed earlier and then changed back
// to the array's value still replaces its list entry. An existing entry is overwritten in place,
// so the list holds at most one entry for each number.
void DefinitionPage::commit_page() {
  if (page_.IsSameData(stored(number_))) return;
  for (CMailData& d : page_list_) {
    if (d.GetNumber() == number_) {
      d = page_;
      return;
    }
  }
  page_list_.push_back(page_);
}

// A failed check leaves number_, page_ and form_ unchanged, and message_line_ holds the reason.
// The target is clamped, so page_down on page 100 reloads page 100 from its stored state.
bool DefinitionPage::move_to(int number) {
  if (!apply_controls()) return false;
  commit_page();
  number_ = std::clamp(number, 1, kMailDefinitionCount);
  page_ = stored(number_);
  show();
  return true;
}

bool DefinitionPage::page_up() { return move_to(number_ - 1); }
bool DefinitionPage::page_down() { return move_to(number_ + 1); }

// When the checks fail, nothing is stored. Otherwise each list entry goes to element GetNumber()-1
// of the array.
bool DefinitionPage::exit() {
  if (!apply_controls()) return false;
  commit_page();
  for (const CMailData& d : page_list_) array_.SetAt(d.GetNumber() - 1, d);
  return true;
}

DefinitionPage::Picks DefinitionPage::address_picks() const {
  Picks picks;
  // Index 0, 1 and 2 stand for To, Cc and Bcc, matching the kinds in Picks and in the address
  // book's pick lists.
  const std::string* fields[3] = {&form_.to, &form_.cc, &form_.bcc};
  for (int kind = 0; kind < 3; ++kind) ParseAddressList(*fields[kind], picks.names[kind], picks.addresses[kind]);
  return picks;
}

void DefinitionPage::set_address_picks(const Picks& picks) {
  std::string* fields[3] = {&form_.to, &form_.cc, &form_.bcc};
  for (int kind = 0; kind < 3; ++kind) *fields[kind] = BuildAddressList(picks.names[kind], picks.addresses[kind]);
}

// Paths are joined with ';' after the existing names, with no leading ';' when the names are
// empty. For example, "a.txt" plus {"b", "c"} gives "a.txt;b;c". The limit is tested on the joined
// text, and on failure form_ keeps its old names.
bool DefinitionPage::add_attachments(const std::vector<std::string>& paths, mailui::Prompts& prompts) {
  std::string names = form_.attach_names;
  for (const std::string& path : paths) {
    if (!names.empty()) names += ";";
    names += path;
  }
  if (names.size() > static_cast<std::size_t>(kAttachNamesMax)) {
    prompts.notice(edit_text(kTextAttachTooLong));
    return false;
  }
  form_.attach_names = std::move(names);
  return true;
}

}  // namespace mailedit
