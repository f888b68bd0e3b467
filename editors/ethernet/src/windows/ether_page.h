// EthernetIn without its widgets: the page of one Ethernet station, and
// EthernetAllIn's, the station's reception permission, which the page
// opens and which answers only on OK.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editorshared/form_model.h"
#include "editorshared/input_page.h"
#include "records/ether_records.h"

namespace lanevents {

inline constexpr std::size_t kTimeChars = 2;
inline constexpr int kPcNumberHighest = 64;
inline constexpr int kRecvPcNumberHighest = 254;

// What a key typed into an address part does: true when the digit is
// taken. The text that would result (the right-trimmed text with the key
// in place of the selection at the caret) must stay below 256; an empty
// box takes any digit.
bool address_digit_taken(std::string_view text, int caret, int selection_start,
                         int selection_length, char digit);
// Left at the start with nothing selected moves to the part before, Right
// at or after the third character to the part after.
enum class AddressMove { stay, previous, next };
AddressMove address_arrow(bool left, int caret, int selection_length);

// The controls' values, in the code page; the time limit is txtNumber(0).
struct StationFields : editorshared::SwitchedFields {
  bool used = false;                   // chkEvent(0)
  std::string name;                    // txtDetail
  bool ipunit = false;                 // chkEvent(1)
  int comm_timeout = 0;                // cmbDB(0): the value, as stored until chosen
  int connect_timeout = 0;             // cmbDB(1)
  std::array<std::string, 4> address;  // txtIP(0..3)
  std::string partner_port;            // txtNumber(1)
  std::string pc_port;                 // txtNumber(2)
  int pc_number = 0;                   // cmbLocal(0)
};

// EthernetAllIn: what it is given and what it answers on OK.
struct Reception {
  int plc_number = 0;
  bool ipunit = false;
  int pc_number = 0;       // RecvPCNumber
  std::string event_text;  // PermitEventText, "V..."
  std::int16_t event_kind = 0;
  std::int16_t event_number = 0;
  int wait = 0;  // PermitWaitTime, 0: automatic
};

class ReceptionModel final : public editorshared::FormModel {
 public:
  inline static constexpr int kAutomaticShows = 5;

  ReceptionModel(editorshared::EditorSession& session, std::string caption, Reception given);

  // The controls.
  int pc_number;      // cmbDB(0)
  std::string event;  // txtDevice(0), without the "V"
  int wait;           // cmbDB(1)
  bool automatic;     // chkDB(0)

  const Reception& given() const { return given_; }
  // OK: the answer, or nullopt after the message and the focus.
  std::optional<Reception> ok();
  // Cancel and the close box answer nothing.
  bool close() override { return true; }
  void help();

 private:
  Reception given_;
};

class StationPage final : public editorshared::InputPageModel {
 public:
  StationPage(editorshared::ListModel& list, std::size_t item, std::vector<std::string> devices);

  StationFields fields;

  const std::vector<std::string>& devices() const { return devices_; }
  void set_no_limit(bool on);
  // The reception form's inputs, from the page as last shown or stored
  // and the IPUNIT box as it is now.
  Reception reception() const;
  // Its answer on OK: into the page and the page's list row at once.
  void take_reception(const Reception& answer);

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override { return bytes_of(shown_.record); }
  void drop_page() override;
  std::string& station_text() override { return fields.pc_port; }
  int check_before_leaving() override;

 private:
  void show_entry(const StationEntry& entry);
  editorshared::SwitchedTriggers triggers();
  void refuse(std::size_t message, const char* control);

  std::vector<std::string> devices_;
  StationEntry shown_;
  StationEntry kept_;
};

}  // namespace lanevents
