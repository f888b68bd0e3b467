// The preferences window Environ without its widgets: the record and the
// controls' values, the network-dependent layout, the input check, the
// two tasks' dialogs, the programs it starts, the save and the close.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editorshared/form_model.h"
#include "plclink/records.h"
#include "records/preferences_ini.h"
#include "records/prefedit_texts.h"
#include "windows/task_link.h"

namespace prefedit {

// The controls' values (code page).
struct EnvironFields {
  int pc_type = -1;                   // cmbSystem0's item; -1 none
  std::string exe_start;              // cmbSystem2's text
  std::string work_file;              // cmbSystem3's text
  std::array<std::string, 6> numbers;  // txtDB0 .. txtDB5
  std::array<bool, 3> checks{};       // chkDB0 .. chkDB2
  int retry = 0;                      // cmbDetail0: OFF, ON
  int retry_minutes = 0;              // cmbDetail1: "1" .. "10"
};

// What the network type and the three boxes show.
struct NetworkLayout {
  bool alarm_frame = true;    // frmDB1
  bool alarm_button = false;  // cmdAlarm enabled
  bool local = true;          // cmdLocal
  bool reception = false;     // chkDB1
  bool modem = false;         // cmdModem visible
  bool modem_enabled = true;
  std::size_t modem_caption = 2;  // ModeButtonCaptions
  bool sites = false;             // frmDB7
  std::size_t modem65_caption = 1;
  bool modem65_enabled = false;
  int network_name = 0;  // NetworkTypeNames; -1 none
};
NetworkLayout network_layout(int network_type, const std::array<bool, 3>& checks);

// The event-area labels for the retained-area start v (0 to 100).
struct HoldLabels {
  std::string first;   // lblDetail0
  std::string second;  // lblDetail1
  bool second_shown = false;
};
HoldLabels hold_labels(int value, const std::vector<std::string>& texts);

// A number box as it loses the focus: its leading number (0 without one),
// the retained-area box limited to 100.
std::string number_box_text(std::string_view text, bool retained_area);

// Where the files are at start.
struct EnvironPlaces {
  IniPlaces ini;
  bool location_ini_exists = false;
  // The work folder proposed because none was named; made when first written.
  std::filesystem::path proposed_work;
};
EnvironPlaces find_places();

class EnvironModel : public editorshared::FormModel {
 public:
  EnvironModel(editorshared::EditorSession& session, TaskLink& tasks, EnvironPlaces places,
               std::string caption);

  // The start: the files read (and completed when keys are missing), the
  // tasks opened, the controls filled.
  void load();
  bool close() override;
  // File > Save; true when saved.
  bool save();

  // The controls' handlers.
  void pc_type_chosen(int item);
  void connection();  // cmdConnection
  void alarm();       // cmdAlarm
  void local();       // cmdLocal: unitreg -0
  // cmdModem: lanevents for Ethernet remote; false when the reception
  // form is to open instead.
  bool modem_program();
  // cmdModem65: dialevents for the modem without 65 sites; false when the
  // 65-or-more form is to open instead.
  bool modem65_program();
  void folder_chosen(int box, const std::string& folder);  // 0 program, 1 work
  void number_left(std::size_t box);

  EnvironFields fields;
  FolderBox programs;
  FolderBox works;
  // What the sub-forms hand back.
  PreferencesRecord& record() { return record_; }
  const PreferencesRecord& saved() const { return saved_; }
  int network_type() const { return network_type_; }
  NetworkLayout layout() const { return network_layout(network_type_, fields.checks); }
  HoldLabels holds() const;
  const DisplayTables& tables() const { return tables_; }
  bool connection_changed() const { return connection_changed_; }
  bool program_row_shown() const { return !places_.location_ini_exists; }
  int language_code() const { return language_code_; }
  const plclink::OpenRecord& network_record() const { return network_; }
  const plclink::OpenRecord& alarm_record() const { return alarm_; }
  plclink::OpenRecord& network_record() { return network_; }
  plclink::OpenRecord& alarm_record() { return alarm_; }
  const EnvironPlaces& places() const { return places_; }
  // The frame captions frmDB0 .. frmDB7 (code page).
  std::vector<std::string> frame_captions;

  // The controls into the record and back.
  void take_fields();
  void show_record();
  // 0, or -1 .. -5 after the message and the focus.
  int check_input();

 private:
  bool save_steps();
  void apply_display_texts();
  // Both files in one replacement each, the settings into `tavro_ini`;
  // false after the message.
  bool write_files(const std::filesystem::path& tavro_ini,
                   const std::vector<platform::profile::Value>& additions);
  // The settings file a save writes; the user is asked before the
  // settings of another work folder are replaced.
  std::filesystem::path settings_file();
  // A text of its own key, "%1" replaced by `named`.
  std::string named_text(const NamedText& text, const std::string& named) const;
  void start_program(const char* name, std::vector<std::string> args, const char* handler);
  DialogArguments network_arguments() const;
  DialogArguments alarm_arguments() const;
  void dialog_result(platform::Result<int>& result, bool from_network);
  bool restart_wanted() const;

  TaskLink& tasks_;
  EnvironPlaces places_;
  DisplayTables tables_;
  PreferencesRecord record_;
  PreferencesRecord saved_;
  plclink::OpenRecord network_{};
  plclink::OpenRecord alarm_{};
  int network_type_ = 0;
  bool connection_changed_ = false;
  int language_code_ = 0;
};

}  // namespace prefedit
