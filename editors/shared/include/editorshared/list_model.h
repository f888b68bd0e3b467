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

#include <algorithm>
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
  // The bytes of a line the list shows: its visible columns, up to where
  // the fields that carry the record (device kinds, numbers, a path)
  // begin. Those are the editor's, not the user's to read.
  virtual std::size_t visible_columns() const = 0;
  // Enabled: the record's first 16-bit field is exactly 1.
  virtual bool enabled(std::string_view record) const;

  // For files whose records depend on their position or that hold more
  // than head and records (ListSetup::general_size, fixed_lines):
  // The blank record of line `index`.
  virtual std::string blank_record_at(std::size_t /*index*/) const { return blank_record(); }
  // The record of line `index`, for a codec whose lines leave fields to a
  // companion of its own.
  virtual std::string record_at(std::string_view line, bool selected, std::size_t /*index*/) const {
    return record_of(line, selected);
  }
  // A record as the file held it at line `index`, put right where the
  // editor does so: true when the user is to save it (the list counts as
  // changed).
  virtual bool settle_read(std::string& /*record*/, std::size_t /*index*/) const { return false; }
  // A record an input window wrote back into line `index`: what its line
  // does not carry goes to the codec's companion.
  virtual void record_put(std::string_view /*record*/, std::size_t /*index*/) const {}
  // A record (file layout) as the CSV export takes it: the file's layout
  // unless the editor's memory form differs.
  virtual std::string export_record(std::string_view record) const { return std::string(record); }
  // The general record of a new file, and one as the file held it put
  // right (ListSetup::general_size bytes).
  virtual std::string default_general() const { return {}; }
  virtual std::string general_as_read(std::string_view general) const {
    return std::string(general);
  }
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

struct ListSetup {
  std::string file_name;       // in the work folder
  std::string design_caption;  // UTF-8, when [Form] Title gives none
  std::size_t max_lines = 1000;
  std::size_t add_step = 100;
  // A missing file starts with one add-100 step and the change flag, so
  // that closing asks to save the new file.
  bool blank_records_when_missing = true;
  // The bytes of a general record between the head and the records (0:
  // none): read with the records, rewritten before them and handed to the
  // CSV export first.
  std::size_t general_size = 0;
  // Above 0: the list always holds this many lines, the records read (at
  // most this many) and blank ones after them. A missing file sets the
  // change flag; after a failed read a save asks before it replaces what
  // could not be read.
  std::size_t fixed_lines = 0;
  // Above 0: the lines the editor writes. A file with more records shows
  // the rest read-only (no switch, no page), and a save leaves them in the
  // file as they are.
  std::size_t editable_lines = 0;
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

  ListModel(const LineCodec& codec, ListSetup setup, EditorSession& session,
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
  // The user's selection gesture; a read-only line keeps its selection.
  void set_selected(std::size_t line, bool on);
  // Whether the line is the editor's to change and write.
  bool editable(std::size_t line) const {
    return setup_.editable_lines == 0 || line < setup_.editable_lines;
  }
  std::size_t editable_count() const {
    return setup_.editable_lines == 0 ? lines_.size() : std::min(lines_.size(), setup_.editable_lines);
  }
  std::optional<std::size_t> current_line() const { return current_; }
  void set_current_line(std::size_t line);
  // The record line `line` holds (file layout), and a record written back
  // as its line, selected when enabled.
  std::string record(std::size_t line) const;
  void put_record(std::size_t line, std::string_view record);
  // Every record in file layout, one after another.
  std::string records() const;
  // The general record (ListSetup::general_size bytes), and a changed one.
  const std::string& general() const { return general_; }
  void set_general(std::string general) { general_ = std::move(general); }

  // ----------------------------------------------------------- commands
  bool add_enabled() const { return lines_.size() < setup_.max_lines; }
  void add_records();
  // The rewrite's result; the status says how it went (cleared when the
  // user declined the rewrite at the guard's question).
  int save();
  // True when the window is to close: the save succeeded, or the user
  // declined it with No (the close then asks about the changes it keeps).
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
  const ListSetup& setup() const { return setup_; }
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
  // The save of every command: asks first when it would replace what
  // could not be read; the saved flags follow a save that succeeded.
  int save_lines();
  int rewrite();

  const LineCodec& codec_;
  ListSetup setup_;
  EditorSession& session_;
  FileGuard* guard_;
  ListObserver* observer_ = nullptr;
  EditorEnvironment environment_;
  std::string caption_;
  std::vector<Line> lines_;
  std::vector<bool> saved_flags_;
  std::optional<std::size_t> current_;
  std::string file_version_;
  std::string general_;
  bool change_mode_ = false;
  // The read failed and blank lines stand for what it could not read.
  bool replaces_unread_ = false;
  bool busy_ = false;
  StatusLine status_;
};

}  // namespace editorshared
