// The base of every parameter dialog of a run (dialogs 130, 170, 152 and
// 185 here): the working record and the run's arguments, the network-type
// box, the title, Help, the reading of a port's saved settings, the trial
// connection and the shape of OK. A model without widgets: a view shows
// it, hands it the user's acts and closes when it has an end code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/control_ids.h"
#include "frame/settings_ui.h"
#include "plclink/records.h"
#include "runner/network_type_box.h"

namespace commsetup {

// What every dialog of one run shares.
struct RunContext {
  plclink::OpenRecord* record = nullptr;  // the working record
  const char* program_key = nullptr;      // may be null
  std::string caller_text;
  std::string help_file;
  WindowId parent = 0;
  KindMask mask = 0;
  NetworkTypeBox* box = nullptr;
  // The window the working record's task was opened for, kept when a
  // trial connection closes the task so that it can be opened again.
  std::uint32_t task_window = 0;
};

class ParamDialog {
 public:
  ParamDialog(int dialog_id, int kind, RunContext& run, int help_context, std::uint32_t flags);
  virtual ~ParamDialog();
  ParamDialog(const ParamDialog&) = delete;
  ParamDialog& operator=(const ParamDialog&) = delete;

  int dialog_id() const { return dialog_id_; }
  int kind() const { return kind_; }
  plclink::OpenRecord& record() const { return *run_.record; }

  // Each showing: the base part (box, title, Help), then the dialog's own.
  void open();
  // When the dialog closes: the kind chosen in the box becomes current and
  // the place is kept for the next dialog. The run's font stays for the
  // next dialog of the run; the run releases it at its end.
  void close(std::optional<WindowPlace> place);

  const std::string& title() const { return title_; }
  const BoxFill& box_fill() const { return fill_; }
  int box_index() const { return box_index_; }
  const std::optional<WindowPlace>& place_to_open_at() const { return run_.box->saved_place(); }
  bool help_shown() const { return help_shown_; }
  int help_context() const { return help_context_; }

  // The user's acts.
  void choose_kind(int entry_index);
  void press_help();  // the Help button and F1
  virtual void press_ok() = 0;
  virtual void press_cancel();

  virtual bool enabled(int control) const;
  virtual bool visible(int control) const;
  // Controls that keep the system font when the run's font is applied.
  virtual std::vector<int> font_kept_controls() const { return {kIdNetworkType}; }

  std::optional<int> end_code() const { return end_; }

  // Run state the runner reads and sets.
  std::uint32_t flags() const { return flags_; }
  void set_flags(std::uint32_t flags) { flags_ = flags; }
  std::uint16_t status() const { return status_; }
  void set_status(std::uint16_t status) { status_ = status; }
  bool settings_read() const { return settings_read_; }

 protected:
  virtual void on_open() = 0;
  bool kind_unchanged() const { return run_.box->kind_unchanged(); }
  int tool() const { return record().tool_code; }
  // A record with the working record's task fields and nothing else.
  plclink::OpenRecord fresh_record() const;
  // Reads the saved settings of the record's port (by its port kind) into
  // it; sets the settings-read flag on success. 0 or the core's code; 0
  // and nothing read for a kind without a port code.
  int read_port_settings(plclink::OpenRecord& record);
  // The trial connection with `record`, when the run asks for one: 0 or
  // the core's code (shown).
  int trial_connect(plclink::OpenRecord& record);
  void show_result(int code) const;
  // The end of a good OK: tries the connection (staying open when it
  // fails), computes the status (`differs`: the dialog's own fields
  // changed; `route_differs`: fields that name the destination changed,
  // so the station designation is reset too), lets `copy` replace the
  // working record and ends with OK.
  void finish_ok(const plclink::OpenRecord& copy, bool differs, bool route_differs = false);
  void end(int code) { end_ = code; }
  // The last step of a good OK, after the trial connection: false keeps
  // the dialog open (the old connection is opened again).
  virtual bool complete_ok() { return true; }
  bool view_only() const;  // the settings tool's trial run only shows the settings

  RunContext& run_;

 private:
  int dialog_id_;
  int kind_;
  int help_context_;
  std::uint32_t flags_;
  std::uint16_t status_ = 0;
  bool settings_read_ = false;
  std::string title_;
  BoxFill fill_;
  int box_index_ = -1;
  bool help_shown_ = true;
  std::optional<int> end_;
};

}  // namespace commsetup
