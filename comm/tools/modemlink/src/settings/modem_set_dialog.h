// Dialog 101 of the settings library, without any widget: the network
// type, the modem settings of the COM ports and each port's chosen
// destination, with Connect, Disconnect, the destination book and OK.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/connect_confirm_dialog.h"
#include "dialogs/destination_entry_dialog.h"
#include "list/dest_list_dialog.h"
#include "platform/sync.h"
#include "port/port_settings.h"
#include "ui/prompts.h"
#include "ui/timers.h"

namespace modemlink {

// Controls of dialog 101.
inline constexpr int kNetworkType = 1001;
// Control identifiers that enabled() and press() take. Changing a value changes which control a
// rule applies to.
inline constexpr int kPortList = 30010;
inline constexpr int kDialPulseRadio = 30020;
inline constexpr int kDialToneRadio = 30040;
inline constexpr int kDialOtherRadio = 30041;
inline constexpr int kPrefixEdit = 1000;
inline constexpr int kInitialCommandEdit = 30060;
inline constexpr int kDefaultCommandButton = 30050;
inline constexpr int kPlcTimeoutList = 30011;
inline constexpr int kLineTimeoutList = 30012;
inline constexpr int kTitleEdit = 1002;
inline constexpr int kNumberEdit = 35020;
inline constexpr int kBaudList = 35030;
inline constexpr int kData7Radio = 35050;
inline constexpr int kData8Radio = 35040;
inline constexpr int kStop1Radio = 35090;
inline constexpr int kStop2Radio = 35100;
inline constexpr int kParityNoneRadio = 35060;
inline constexpr int kParityOddRadio = 35070;
inline constexpr int kParityEvenRadio = 35080;
inline constexpr int kConnectButton = 1008;
inline constexpr int kDisconnectButton = 1009;
inline constexpr int kOkButton = 1006;
inline constexpr int kCancelButton = 1007;
inline constexpr int kInitialiseButton = 35110;
inline constexpr int kHelpButton = 35111;
inline constexpr int kBookButton = 1507;
inline constexpr int kAddToBookButton = 1509;

// The value handed to the caller's help callback when Help is pressed.
inline constexpr int kHelpCallbackArgument = 10;
inline constexpr int kMsgDestinationAdded = -11034;  // the core's text after an add to the book
// Name of the named mutex that open() creates while no other holder exists.
inline constexpr const char* kInstanceMutexName = "MODEMMANAGER";

using HelpCallback = void (*)(std::int32_t);

// What the caller hands to the dialog. record must point to a valid record, since open() and the
// buttons dereference it without a check.
struct EntryArguments {
  plclink::OpenRecord* record = nullptr;
  std::string program_key;
  std::string caption;
  std::string help_file;
  // Indexed by the kind chosen in open(), so it needs an entry for every kind the flags can list.
  const std::int32_t* help_contexts = nullptr;
  // Read for the first kind_count kinds (capped at kModemEntryKinds); a flag of 1 lists the kind.
  const std::int16_t* kind_flags = nullptr;
  int kind_count = 0;
  // Read in open() only when no modem entry is listed.
  std::int32_t* kind_index = nullptr;
  // Compared against kModemEntryNormal and kModemEntryConnectedMode in enabled().
  int mode = 0;
  HelpCallback help_callback = nullptr;
  std::uint32_t window = 0;  // what Connect opens the task for
};

// What the dialog asks of its windows.
class LinkHost {
 public:
  // Implemented by the widget side; the dialog calls it to run the nested dialogs, set the caption
  // and open help.
  virtual ~LinkHost() = default;
  virtual void run_list_dialog(DestListDialog& dialog) = 0;
  virtual void run_entry_dialog(modem::DestinationEntryDialog& dialog) = 0;
  virtual void run_confirm_dialog(modem::ConnectConfirmDialog& dialog) = 0;
  virtual void set_caption(const std::string& caption) = 0;
  virtual void open_help(const std::filesystem::path& file, int context) = 0;
};

class ModemSetDialog {
 public:
  struct NetworkEntry {
    int kind;
    std::string name;
  };

  ModemSetDialog(EntryArguments arguments, modem::Prompts& prompts, modem::Timers& timers,
                 LinkHost& host);
  ~ModemSetDialog();

  void open();
  // Empty while the dialog is running; holds the first code passed to end().
  std::optional<int> end_code() const { return end_; }
  const std::string& caption() const { return caption_; }

  // Network type.
  const std::vector<NetworkEntry>& networks() const { return networks_; }
  // The index of the modem entry in networks(), or -1 when none is listed.
  int network_selection() const { return modem_entry_; }
  void choose_network(int index);

  // Port settings.
  const std::vector<int>& usable_ports() const { return ports_.usable_ports; }
  int current_port() const { return ports_.current_port; }
  // Settings as last stored for port n; the shown destination fields may differ until the next
  // take_destination.
  const modem::ModemPortSettings& port(int n) const { return ports_.port(n); }
  std::string prefix_text() const;
  int plc_timeout_position() const;
  int line_timeout_position() const;
  void choose_port(int n);
  void choose_dial_mode(int mode);
  bool leave_prefix(const std::string& text);
  bool leave_initial_command(const std::string& text);
  void put_default_command();
  void choose_plc_timeout(int position);
  void choose_line_timeout(int position);

  // The destination shown for the current port.
  const std::string& title_text() const { return title_; }
  const std::string& number_text() const { return number_; }
  int baud_position() const { return baud_; }
  int data_radio() const { return data_radio_; }
  int stop_radio() const { return stop_radio_; }
  int parity_radio() const { return parity_radio_; }
  bool type_title(const std::string& text);
  bool type_number(const std::string& text);
  void choose_baud(int position);
  // These three setters skip the enabled check and do not mark the port changed.
  void choose_data_radio(int radio) { data_radio_ = radio; }
  void choose_stop_radio(int radio) { stop_radio_ = radio; }
  void choose_parity_radio(int radio) { parity_radio_ = radio; }

  bool enabled(int control) const;
  bool help_shown() const;
  void press(int control);
  void close_box();
  // The kind written back through the caller's kind index.
  int chosen_kind() const { return chosen_kind_; }

 private:
  void show_port(int n);
  void take_destination(int n);
  bool check_number();
  bool write_ports();
  void set_caller_record(int n);
  void ok();
  void connect();
  void initialise();
  void choose_from_book();
  void add_to_book();
  void help();
  void end(int code);
  void mark_changed(bool differs);
  void stop_box(const std::string& message);
  modem::DestinationEntry destination_from_controls() const;

  EntryArguments args_;
  modem::Prompts& prompts_;
  modem::Timers& timers_;
  LinkHost& host_;
  // Owns the instance mutex only when open() created it; otherwise it stays empty.
  platform::NamedMutex mutex_;
  std::string caption_;
  std::vector<NetworkEntry> networks_;
  // Index into networks_, not a kind; -1 until open() finds a modem entry.
  int modem_entry_ = -1;
  int modem_help_context_ = 0;
  // The kind kept when open() finds neither a modem entry nor a kind index.
  int chosen_kind_ = 1;
  modem::PortBook ports_;
  std::string title_;
  std::string number_;
  // Defaults apply until open() loads the caller's port; data_radio_ 1 means 8 data bits.
  int baud_ = 3;
  int data_radio_ = 1;
  int stop_radio_ = 0;
  int parity_radio_ = 0;
  std::optional<int> end_;
};

}  // namespace modemlink
