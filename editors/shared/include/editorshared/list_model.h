// The list window of a settings editor without its widgets: one line per
// record of the settings file, in file order. A line's selection is the
// record's enabled flag, its text carries every other field (the visible
// columns and, beyond them, the numbers), so the lines are the only store
// of the records while the editor runs; every rule of a line round trip
// (trimmed texts, byte cuts) holds for what is saved.
//
// Commands (add, save, save and exit, close, export, help) are single
// steps: one that arrives while another runs (a click queued behind a
// question box) is ignored.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/environment.h"
#include "editorshared/session.h"
#include "editorshared/settings_file.h"
#include "editorshared/status_line.h"

namespace editorshared {

// What an editor supplies: its record in file layout and its list line
// (code-page text with fixed byte columns and the hidden numbers).
class LineCodec {
 public:
  virtual ~LineCodec() = default;
  virtual std::size_t record_size() const = 0;
  // A record as add-100 and a missing file make it.
  virtual std::string blank_record() const = 0;
  // The line of entry `index` (from 0).
  virtual std::string line_of(std::string_view record, std::size_t index,
                              int network_type) const = 0;
  // The record a line holds; `selected` is its enabled flag.
  virtual std::string record_of(std::string_view line, bool selected) const = 0;
  // Enabled: the record's first 16-bit field is exactly 1.
  virtual bool enabled(std::string_view record) const;
};

// The indexes of the texts the list and input windows show; the values
// are soundevents', whose tables the other editors follow.
struct MessageIndexes {
  std::size_t wait = 0;  // Information
  std::size_t saved = 1;
  std::size_t no_previous = 2;
  std::size_t no_next = 3;
  std::size_t read_failed = 0;  // Exclamation
  std::size_t no_environment = 1;
  std::size_t out_of_range = 2;
  std::size_t changed = 0;  // MessageBox
  std::size_t save_question = 1;
  std::size_t discard_question = 2;
  std::size_t version_differs = 3;
  std::size_t file_version = 4;
  std::size_t program_version = 5;
};

struct ListSpec {
  std::string file_name;       // in the work folder
  std::string design_caption;  // UTF-8, when [Form] Title gives none
  std::size_t max_lines = 1000;
  std::size_t add_step = 100;
  // A missing file starts with one add-100 step and the change flag, so
  // that closing asks to save the new file.
  bool blank_records_when_missing = true;
  short csv_kind = 0;
  int help_context = 0;
  std::string read_procedure;  // names in LastErrorText
  std::string update_procedure;
  MessageIndexes texts;
};

// What the window shows: the model tells its view as things change, the
// status at once (it stays shown while a long step runs).
class ListObserver {
 public:
  virtual ~ListObserver() = default;
  virtual void status_changed() {}
  virtual void busy_changed(bool /*busy*/) {}
  virtual void line_changed(std::size_t /*line*/) {}
  virtual void lines_reset() {}
};

class ListModel {
 public:
  enum class Loaded { shown, end_program };

  ListModel(const LineCodec& codec, ListSpec spec, EditorSession& session,
            FileGuard* guard = nullptr);

  void set_observer(ListObserver* observer) { observer_ = observer; }

  // The window's load: environment, the file into the lines, the rules for
  // a missing file and for another version (the version box; the program
  // then ends).
  Loaded load();

  // -------------------------------------------------------------- lines
  std::size_t line_count() const { return lines_.size(); }
  const std::string& line_text(std::size_t line) const { return lines_.at(line).text; }
  bool selected(std::size_t line) const { return lines_.at(line).selected; }
  // The user's selection gesture.
  void set_selected(std::size_t line, bool on);
  std::optional<std::size_t> current_line() const { return current_; }
  void set_current_line(std::size_t line);
  // The record line `line` holds (file layout), and a record written back
  // as its line, selected when enabled.
  std::string record(std::size_t line) const;
  void put_record(std::size_t line, std::string_view record);
  // Every record in file layout, one after another.
  std::string records() const;

  // ----------------------------------------------------------- commands
  bool add_enabled() const { return lines_.size() < spec_.max_lines; }
  void add_records();
  // The rewrite's result; the status says how it went.
  int save();
  // True when the window is to close (the save succeeded).
  bool save_and_exit();
  // The close question: true when the window closes.
  bool close();
  void export_csv();
  void help();

  // ------------------------------------------------------------- state
  // The first line whose selection is not its saved flag, or -1.
  long first_changed_line() const;
  bool change_mode() const { return change_mode_; }
  void set_change_mode(bool on) { change_mode_ = on; }
  bool busy() const { return busy_; }
  const StatusLine& status() const { return status_; }
  void show_status(std::string text, StatusColour colour);
  void clear_status() { show_status({}, StatusColour::blue); }
  // The text of entry `index` of a table.
  const std::string& text(Table table, std::size_t index) const {
    return session_.messages.text(table, index);
  }

  const std::string& caption() const { return caption_; }
  int network_type() const { return environment_.network_type; }
  const EditorEnvironment& environment() const { return environment_; }
  // Empty when there is no work folder.
  std::filesystem::path file_path() const;
  const std::string& file_version() const { return file_version_; }
  const ListSpec& spec() const { return spec_; }
  const LineCodec& codec() const { return codec_; }
  EditorSession& session() { return session_; }

  // Runs `step` as one command unless one runs already (false then); the
  // busy state shows while it runs.
  bool run_command(const std::function<void()>& step);

 private:
  struct Line {
    std::string text;
    bool selected = false;
  };
  void append_blank_records();
  int rewrite();

  const LineCodec& codec_;
  ListSpec spec_;
  EditorSession& session_;
  FileGuard* guard_;
  ListObserver* observer_ = nullptr;
  EditorEnvironment environment_;
  std::string caption_;
  std::vector<Line> lines_;
  std::vector<bool> saved_flags_;
  std::optional<std::size_t> current_;
  std::string file_version_;
  bool change_mode_ = false;
  bool busy_ = false;
  StatusLine status_;
};

}  // namespace editorshared
