// The definition dialog without its widgets: one definition at a time,
// paged through 1 to 100, each page checked before it is left; the pages
// changed in this run are kept apart and stored into the editor's array on
// Exit only.
#pragma once

#include <string>
#include <vector>

#include "csvexport/mail_data.h"
#include "mailui/prompts.h"

namespace mailedit {

// Control ids of the definition dialog.
inline constexpr int kIdNumber = 1095;
inline constexpr int kIdMessageLine = 1046;
inline constexpr int kIdExecute = 1016;
inline constexpr int kIdComment = 1088;
inline constexpr int kIdTriggerKind = 1110;
inline constexpr int kIdTriggerNo = 1026;
inline constexpr int kIdSubject = 1022;
inline constexpr int kIdTo = 1023;
inline constexpr int kIdCc = 1024;
inline constexpr int kIdBcc = 1025;
inline constexpr int kIdAddressSelect = 1027;
inline constexpr int kIdMessageText = 1117;
inline constexpr int kIdCellData = 1118;
inline constexpr int kIdSheetName = 1119;
inline constexpr int kIdStartCell = 1120;
inline constexpr int kIdEndCell = 1126;
inline constexpr int kIdAttachBook = 1121;
inline constexpr int kIdUpdateAll = 1127;
inline constexpr int kIdNoUpdateAll = 1128;
inline constexpr int kIdAttachFile = 1122;
inline constexpr int kIdAttachNames = 1123;
inline constexpr int kIdReference = 1124;
inline constexpr int kIdCompress = 1125;
inline constexpr int kIdInformRelay = 1017;
inline constexpr int kIdRelayNode = 1044;
inline constexpr int kIdRelayDevice = 1018;
inline constexpr int kIdRelayNo = 1019;
inline constexpr int kIdInformEvent = 1020;
inline constexpr int kIdEventNo = 1021;
inline constexpr int kIdPageUp = 1029;
inline constexpr int kIdPageDown = 1030;
inline constexpr int kIdExit = 1;
inline constexpr int kIdHelp = 1028;

// Limits of the text fields, in characters.
inline constexpr int kCommentMax = 80;
inline constexpr int kTriggerNoMax = 4;
inline constexpr int kSubjectMax = 256;
inline constexpr int kMessageTextMax = 256;
inline constexpr int kSheetNameMax = 40;
inline constexpr int kCellMax = 7;
inline constexpr int kAttachNamesMax = 512;
inline constexpr int kRelayNoMax = 4;
inline constexpr int kEventNoMax = 3;
inline constexpr int kNodeCount = 255;  // 0 to 254

// A bit device the informing relay may set: its name and DeviceKind.
struct RelayDeviceChoice {
  std::string name;
  std::int16_t kind = -1;
};
// The devices of section "SendMail" of the device information file; empty
// when there are none.
std::vector<RelayDeviceChoice> load_relay_devices();
// Line 281 of the general message file, shown when there are none.
std::string missing_devices_text();

// A cell reference from A1 to IV65536.
bool is_cell_reference(std::string_view text);

// What the controls show. Texts in the Japanese code page.
struct PageForm {
  bool execute = false;
  std::string comment;
  int trigger = 0;  // 0 "M", 1 "V"
  std::string trigger_no;
  std::string subject;
  std::string to;
  std::string cc;
  std::string bcc;
  std::string message_text;
  bool cell_data = false;
  std::string sheet_name;
  std::string start_cell;
  std::string end_cell;
  bool attach_book = false;
  bool update_all = false;
  bool attach_file = false;
  std::string attach_names;
  bool compress = false;
  bool inform_relay = false;
  int node = 0;           // index of the node list
  int device = -1;        // index of the device list
  std::string relay_no;
  bool inform_event = false;
  std::string event_no;
};

class DefinitionPage {
 public:
  DefinitionPage(CMailDataArray& array, int number, std::vector<RelayDeviceChoice> devices);

  int number() const { return number_; }
  const std::vector<RelayDeviceChoice>& devices() const { return devices_; }
  PageForm& form() { return form_; }
  const PageForm& form() const { return form_; }
  const std::string& message_line() const { return message_line_; }
  const std::vector<CMailData>& page_list() const { return page_list_; }

  // Enabling, as the boxes say.
  bool page_up_enabled() const { return number_ > 1; }
  bool page_down_enabled() const { return number_ < kMailDefinitionCount; }
  bool relay_box_enabled() const { return form_.trigger != 0; }
  bool relay_fields_enabled() const { return form_.inform_relay; }

  // The trigger list: "M" puts the informing relay in use.
  void choose_trigger(int index);

  // The first failed check: its message (0: none) and its control.
  struct Check {
    int message = 0;
    int control = 0;
  };
  Check check_controls() const;
  // Checks and reads the controls into the page's definition; on a failure
  // the message line holds the check's text and the page stays.
  bool apply_controls();
  // Keeps the page's definition in the page list when it differs from its
  // stored state.
  void commit_page();

  bool page_up();
  bool page_down();
  // Stores the page list into the array: false (and nothing stored) when
  // the page fails its checks.
  bool exit();

  // Address Select: the address book's pick lists from the three fields,
  // and the fields rebuilt from them after the book closed with Close.
  struct Picks {
    std::vector<std::string> names[3];
    std::vector<std::string> addresses[3];
  };
  Picks address_picks() const;
  void set_address_picks(const Picks& picks);

  // Reference: the chosen paths appended to the attachment names; false
  // (and message 521) when the names would grow beyond their limit.
  bool add_attachments(const std::vector<std::string>& paths, mailui::Prompts& prompts);

 private:
  void show();
  bool move_to(int number);
  CMailData stored(int number) const;

  CMailDataArray& array_;
  int number_;
  std::vector<RelayDeviceChoice> devices_;
  CMailData page_;
  PageForm form_;
  std::string message_line_;
  std::vector<CMailData> page_list_;
};

}  // namespace mailedit
