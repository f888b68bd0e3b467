// ModemIn without its widgets: the page of one modem site. The site's
// line carries its fields, the notify stations ride in the editor's
// NotifyStationTable; the page writes both back when it is left.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editorshared/input_page.h"
#include "records/modem_codec.h"

namespace dialevents {

inline constexpr std::size_t kSiteNumberChars = 2;
inline constexpr std::size_t kDeviceChars = 4;
inline constexpr std::size_t kTimeChars = 2;
inline constexpr std::size_t kTelephoneChars = settingsfiles::kModemPhoneBytes;
inline constexpr std::size_t kCommentChars = settingsfiles::kModemCommentBytes;
inline constexpr int kSiteLowest = 1;
inline constexpr int kSiteHighest = 64;

// The bit devices a notify contact may name, in DeviceKind order: the
// section "Modem" of the device information file. Empty when the file or
// its section lists none.
std::vector<std::string> contact_devices();

// The controls' values, in the code page; the time limit is txtNumber(2).
struct ModemFields : editorshared::SwitchedFields {
  bool used = false;        // chkEvent
  std::string network;      // txtNumber(0), shown only
  std::string connection;   // txtNumber(1), shown only
  std::string telephone;    // txtTelephone
  StationFlags stations{};  // lstLocal
  std::string comment;      // txtDetail
};

class ModemPage final : public editorshared::InputPageModel {
 public:
  ModemPage(editorshared::ListModel& list, std::size_t item, const ModemCodec& codec,
            std::vector<std::string> devices);

  ModemFields fields;

  const std::vector<std::string>& devices() const { return devices_; }
  // chkTime: a ticked box sets no time limit.
  void set_no_limit(bool on);
  // cmdDetail: the relay settings of the page's VOLKA network, opened by
  // netsetup (1 when the box holds no number above 0); what it answers is
  // not used.
  void open_relay_settings();
  // cmdLocal: the station-registration tool unitreg of the install folder
  // with "-<connection>", not waited for.
  void start_station_tool();

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override { return bytes_of(shown_.record); }
  void drop_page() override;
  std::string& station_text() override { return fields.network; }

 private:
  void show_entry(const ModemEntry& entry);
  editorshared::SwitchedTriggers triggers();
  void refuse(const char* control);

  const ModemCodec& codec_;
  std::vector<std::string> devices_;
  ModemEntry shown_;
  ModemEntry kept_;
};

}  // namespace dialevents
