// Form 101 of the modem manager, without any widget: the modem settings of
// the fifteen COM ports, the destination book as a list, saving, the
// Initialise and close rules, and the telephone side: dialling a row,
// watching the line every second and hanging up.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/manager_app.h"
#include "book/book_file.h"
#include "book/destination_list.h"
#include "dialogs/connect_confirm_dialog.h"
#include "dialogs/destination_entry_dialog.h"
#include "line/hang_up_dialog.h"
#include "port/port_settings.h"
#include "ui/prompts.h"
#include "ui/timers.h"

namespace modemmanager {

// Controls of form 101.
inline constexpr int kPortList = 30010;
inline constexpr int kDialPulseRadio = 30020;
inline constexpr int kDialToneRadio = 30040;
inline constexpr int kDialOtherRadio = 30041;
inline constexpr int kPrefixEdit = 1000;
inline constexpr int kInitialCommandEdit = 30060;
inline constexpr int kDefaultCommandButton = 30050;
inline constexpr int kPlcTimeoutList = 30011;
inline constexpr int kLineTimeoutList = 30012;
inline constexpr int kDestinationList = 30070;
inline constexpr int kAddButton = 1004;
inline constexpr int kDeleteButton = 1005;
inline constexpr int kStatusList = 30080;

// Commands.
inline constexpr int kCmdSave = 57603;
inline constexpr int kCmdInitialise = 32782;
inline constexpr int kCmdPrint = 57607;
inline constexpr int kCmdPreview = 57609;
inline constexpr int kCmdPrintSetup = 57606;
inline constexpr int kCmdExit = 57665;
inline constexpr int kCmdConnect = 20000;
inline constexpr int kCmdDisconnect = 20010;
inline constexpr int kCmdToolbar = 59392;
inline constexpr int kCmdStatusBar = 59393;
inline constexpr int kCmdHelp = 32781;
inline constexpr int kCmdAbout = 57664;

inline constexpr int kLineMonitorTimer = 1;
inline constexpr std::uint32_t kLineMonitorMs = 1000;
inline constexpr std::size_t kMaxStatusLines = 100;
inline constexpr int kHelpContextForm = 1000;
inline constexpr int kHelpContextEntry = 1130;
// What a copy of the form posts to the caller's window to hand it the
// foreground once a line is up (WM_ACTIVATE, active).
inline constexpr std::uint32_t kMsgActivate = 0x0006;
inline constexpr std::uint32_t kActivateActive = 1;

// What the form asks of its windows.
class FormHost {
 public:
  virtual ~FormHost() = default;
  // Modal dialogs: each returns when the dialog has ended.
  virtual void run_entry_dialog(modem::DestinationEntryDialog& dialog) = 0;
  virtual void run_confirm_dialog(modem::ConnectConfirmDialog& dialog) = 0;
  virtual void run_hang_up_dialog(HangUpDialog& dialog) = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void minimise() = 0;
  virtual void restore() = 0;
  virtual void refresh() = 0;  // show the form's state now, in the middle of a call
  virtual void focus_port_list() = 0;
  virtual void open_help(const std::filesystem::path& file, int context) = 0;
  // Runs `work`, a call that waits on the line for seconds (the manager's
  // start, the dial), so that the window goes on painting meanwhile (the
  // user's input waits); its result.
  virtual int while_painting(const std::function<int()>& work) { return work(); }
};

class ManagerForm final : public modem::TimerClient {
 public:
  ManagerForm(const AppState& app, modem::Prompts& prompts, modem::Timers& timers, FormHost& host);
  ~ManagerForm() override;

  // Loads the book and the ports and fills the list; false when the
  // program has to end (the message was shown).
  bool open();
  // Stops the line monitor (the view is going).
  void end();

  // --- Port settings.
  const std::vector<int>& usable_ports() const { return ports_.usable_ports; }
  int current_port() const { return ports_.current_port; }
  int stored_port() const { return stored_port_; }
  const modem::ModemPortSettings& port(int n) const { return ports_.port(n); }
  int dial_mode() const { return port(current_port()).dial_mode; }
  // What the prefix edit shows: "ATDP", "ATDT" or the port's prefix.
  std::string prefix_text() const;
  int plc_timeout_position() const;
  int line_timeout_position() const;

  void choose_port(int n);
  void choose_dial_mode(int mode);
  // The edits lost the focus: false (nothing stored) for a text that does
  // not fit the field.
  bool leave_prefix(const std::string& text);
  bool leave_initial_command(const std::string& text);
  void put_default_command();
  void choose_plc_timeout(int position);
  void choose_line_timeout(int position);

  // --- The destination list.
  const modem::DestinationList& list() const { return list_; }
  int destination_count() const { return list_.count(); }
  bool book_changed() const { return book_changed_; }
  void select_row(int i) { list_.select(i); }
  void sort_by(modem::ListColumn column);
  void add();
  void edit_selected();  // double click, Enter
  void delete_selected();
  // The row to scroll to the top, once, after the form brought a row into view.
  std::optional<int> take_scroll_top();

  // --- Commands and control states.
  void command(int id);
  bool command_enabled(int id) const;
  bool control_enabled(int control) const;
  bool read_only() const { return !app_.owner; }
  void save();
  void initialise();
  // Asked before the frame closes; the view has handed over its edits.
  bool query_close(bool printing);

  // --- The line.
  void dial_row(int i);
  void disconnect();
  void on_timer(int id) override;
  bool connected() const { return connected_; }
  const std::deque<std::string>& status_lines() const { return status_; }
  const std::string& title() const { return title_; }
  const plclink::OpenRecord& line_record() const;

  // --- What printing shows.
  const AppState& app() const { return app_; }
  const modem::PortBook& port_book() const { return ports_; }

 private:
  bool save_ports_and_book();
  bool write_changed_ports();
  bool save_book();
  void show_book_message(modem::BookStatus status);
  void mark_changed(bool differs);
  bool fill_list(const std::vector<modem::DestinationEntry>& entries);
  void bring_into_view(int i);
  modem::EntryTexts entry_texts() const;
  void run_entry_dialog(modem::DestinationEntry& entry, int& end_code);
  bool connect(int n, const modem::DestinationEntry& entry);
  bool hang_up();
  bool line_lost();
  void add_status(const std::string& line);
  void show_error(int code);
  void set_title(const std::string& title);

  AppState app_;
  modem::Prompts& prompts_;
  modem::Timers& timers_;
  FormHost& host_;
  modem::PortBook ports_;
  int stored_port_ = 1;
  modem::DestinationList list_;
  bool book_changed_ = false;
  bool connected_ = false;
  int line_port_ = 0;  // the port of the call
  std::deque<std::string> status_;
  std::string title_;
  std::optional<int> scroll_top_;
  bool opened_ = false;
};

}  // namespace modemmanager
