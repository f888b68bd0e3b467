/*
 * Holds the editable list of one settings file: lines of text with a selected flag, the flags as
 * last read or saved, the general record, and flags for pending changes and for replacing an
 * unread file. A LineCodec turns records into lines and back. User commands run through
 * run_command, which refuses while another command runs and holds a BusyScope so the observer sees
 * busy switch on and off. load reads through read_settings_bytes and builds the lines. save,
 * save_and_exit and close go through save_lines and rewrite, and a declined result clears the
 * status instead of showing an error.
 */
#include "editorshared/list_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editorshared/version.h"
#include "platform/folders.h"

namespace editorshared {
namespace {

constexpr const char* kLineBreak = "\r\n";

// Busy for the length of one command; the view shows it.
class BusyScope {
 public:
  // The flag is set and the view told at construction; the destructor clears both on every way out
  // of the step.
  BusyScope(bool& busy, ListObserver* observer) : busy_(busy), observer_(observer) {
    busy_ = true;
    if (observer_ != nullptr) observer_->busy_changed(true);
  }
  ~BusyScope() {
    busy_ = false;
    if (observer_ != nullptr) observer_->busy_changed(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
  ListObserver* observer_;
};

// No and Cancel are the user's own choice, so callers clear the status rather than show an error.
bool declined(int result) {
  return result == kFileDeclinedNo || result == kFileDeclinedCancel;
}

}  // namespace

// The first two bytes are read as a native-order int16, and only the value 1 means enabled; a
// record shorter than two bytes reads as disabled.
bool LineCodec::enabled(std::string_view record) const {
  std::int16_t flag = 0;
  if (record.size() >= sizeof flag) std::memcpy(&flag, record.data(), sizeof flag);
  return flag == 1;
}

ListModel::ListModel(const LineCodec& codec, ListSetup setup, EditorSession& session,
                     FileGuard* guard)
    : codec_(codec),
      setup_(std::move(setup)),
      session_(session),
      guard_(guard),
      caption_(session.caption(setup_.design_caption)) {}

bool ListModel::run_command(const std::function<void()>& step) {
  // A command started while another runs returns false without running its step.
  if (busy_) return false;
  BusyScope busy(busy_, observer_);
  step();
  return true;
}

void ListModel::show_status(std::string text, StatusColour colour) {
  status_ = StatusLine{std::move(text), colour};
  if (observer_ != nullptr) observer_->status_changed();
}

std::filesystem::path ListModel::file_path() const {
  // An empty path means no work folder; load and rewrite both test for it.
  if (environment_.work_folder.empty()) return {};
  return platform::resolve_file_ci(environment_.work_folder, setup_.file_name);
}

ListModel::Loaded ListModel::load() {
  Loaded loaded = Loaded::shown;
  run_command([&] {
    // The environment is read again on each load; each warning replaces the status line in turn,
    // so the last one stays shown.
    environment_ =
        read_environment(session_.neighbours, session_.messages, setup_.texts.no_environment);
    for (const std::string& warning : environment_.warnings)
      show_status(warning, StatusColour::red);
    // Lines and saved flags are cleared together and grow together, so first_changed_line can
    // index both with the same i.
    lines_.clear();
    saved_flags_.clear();
    const std::filesystem::path file = file_path();
    // Without a work folder there is no file to read: the editor starts
    // as for a missing one, and a save tells where the folder is set.
    ReadBytes read{kFileMissing, {}, {}, {}, 0};
    if (!file.empty()) {
      read = read_settings_bytes(file, codec_.record_size(), session_.messages,
                                 setup_.read_procedure, guard_, setup_.general_size);
    }
    file_version_ = read.version_text;
    // On another version the prompt shows both version texts, then load returns end_program with
    // the lines left empty and without telling the observer.
    if (read.result == kFileOtherVersion) {
      const auto& t = setup_.texts;
      session_.prompts.ask(Prompt{text(Table::message_box, t.version_differs) + kLineBreak +
                                      text(Table::message_box, t.file_version) + file_version_ +
                                      kLineBreak + text(Table::message_box, t.program_version) +
                                      file_version_text(),
                                  caption_, Icon::critical, Buttons::ok});
      loaded = Loaded::end_program;
      return;
    }
    // The general record comes from the file only when the lead has exactly the expected size, so
    // a missing file gets the default.
    general_ = read.lead.size() == setup_.general_size && setup_.general_size > 0
                   ? codec_.general_as_read(read.lead)
                   : codec_.default_general();
    const std::size_t size = codec_.record_size();
    std::size_t count = read.record_count;
    // A list of fixed lines only reads no more than fixed_lines records; further records in the
    // file are ignored.
    if (setup_.fixed_lines > 0 && setup_.editable_lines == 0)
      count = std::min(count, setup_.fixed_lines);
    bool settled = false;
    for (std::size_t i = 0; i < count; ++i) {
      // Record i spans bytes i*size to (i+1)*size, and read.records holds exactly
      // record_count*size bytes.
      std::string record(read.records.data() + i * size, size);
      // settle_read comes first in the ||, so it runs for every record; any true result marks the
      // list as changed.
      settled = codec_.settle_read(record, i) || settled;
      saved_flags_.push_back(codec_.enabled(record));
      lines_.push_back(Line{codec_.line_of(record, i, network_type()), codec_.enabled(record)});
    }
    // For a missing file, change mode is set only when a work folder exists, so a close then asks
    // to save the new file.
    if (read.result == kFileMissing) {
      if (setup_.blank_records_when_missing) append_blank_records();
      if (setup_.blank_records_when_missing || setup_.fixed_lines > 0) change_mode_ = !file.empty();
    } else if (read.result != kFileDone) {
      show_status(text(Table::exclamation, setup_.texts.read_failed), StatusColour::red);
      replaces_unread_ = setup_.fixed_lines > 0;
    }
    // A fixed-line list is padded up to fixed_lines with blank records for each index, none of
    // them enabled.
    for (std::size_t i = lines_.size(); i < setup_.fixed_lines; ++i) {
      lines_.push_back(Line{codec_.line_of(codec_.blank_record_at(i), i, network_type()), false});
      saved_flags_.push_back(false);
    }
    if (settled) change_mode_ = true;
    current_ = lines_.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (observer_ != nullptr) observer_->lines_reset();
  });
  return loaded;
}

void ListModel::set_selected(std::size_t line, bool on) {
  // at() throws std::out_of_range for an index past the lines.
  if (!editable(line)) return;
  lines_.at(line).selected = on;
}

void ListModel::set_current_line(std::size_t line) {
  if (line < lines_.size()) current_ = line;
}

std::string ListModel::record(std::size_t line) const {
  const Line& l = lines_.at(line);
  // The record is rebuilt from the shown text and selected flag, so it carries edits made since
  // load.
  return codec_.record_at(l.text, l.selected, line);
}

void ListModel::put_record(std::size_t line, std::string_view record) {
  codec_.record_put(record, line);
  Line written{codec_.line_of(record, line, network_type()), codec_.enabled(record)};
  // An index equal to the line count appends a new line with a saved flag of false; a larger index
  // throws through at().
  if (line == lines_.size()) {
    lines_.push_back(std::move(written));
    saved_flags_.push_back(false);
  } else {
    lines_.at(line) = std::move(written);
  }
  if (observer_ != nullptr) observer_->line_changed(line);
}

std::string ListModel::records() const {
  std::string all;
  all.reserve(lines_.size() * codec_.record_size());
  for (std::size_t i = 0; i < lines_.size(); ++i) all += record(i);
  return all;
}

void ListModel::append_blank_records() {
  // With max 100, 95 lines and step 10, only 5 lines are added; a full list gets none.
  if (lines_.size() >= setup_.max_lines) return;
  const std::size_t count = std::min(setup_.add_step, setup_.max_lines - lines_.size());
  const std::string blank = codec_.blank_record();
  for (std::size_t n = 0; n < count; ++n) {
    lines_.push_back(Line{codec_.line_of(blank, lines_.size(), network_type()), false});
    saved_flags_.push_back(false);
  }
}

void ListModel::add_records() {
  run_command([&] {
    const std::size_t first = lines_.size();
    append_blank_records();
    // When the list was empty, its first new line becomes current.
    if (first == 0 && !lines_.empty()) current_ = 0;
    if (observer_ != nullptr) observer_->lines_reset();
  });
}

int ListModel::rewrite() {
  const std::filesystem::path file = file_path();
  if (file.empty()) {
    // The no-work-folder text becomes the last error, which the save commands then show.
    session_.messages.set_last_error(session_.messages.no_work_folder());
    return kFileFailed;
  }
  // Only the general record and the first editable_count records are written; the version head is
  // added by rewrite_settings_bytes.
  std::string written = general_;
  for (std::size_t i = 0; i < editable_count(); ++i) written += record(i);
  return rewrite_settings_bytes(file, written, session_.messages, setup_.update_procedure,
                                guard_);
}

int ListModel::save_lines() {
  // Replacing a file that could not be read needs a Yes; any other answer fails with the
  // read-failed text as last error.
  if (replaces_unread_) {
    const Answer answer = session_.prompts.ask(
        Prompt{session_.messages.replace_unread(), caption_, Icon::exclamation, Buttons::yes_no});
    if (answer != Answer::yes) {
      session_.messages.set_last_error(text(Table::exclamation, setup_.texts.read_failed));
      return kFileFailed;
    }
  }
  const int result = rewrite();
  if (result == kFileDone) {
    // After a good save the saved flags copy the current selection, so first_changed_line returns
    // -1 until something changes.
    for (std::size_t i = 0; i < lines_.size(); ++i) saved_flags_[i] = lines_[i].selected;
    change_mode_ = false;
    replaces_unread_ = false;
  }
  return result;
}

int ListModel::save() {
  int result = kFileFailed;
  run_command([&] {
    show_status(text(Table::information, setup_.texts.wait), StatusColour::blue);
    result = save_lines();
    if (result == kFileDone) {
      show_status(text(Table::information, setup_.texts.saved), StatusColour::blue);
    } else if (declined(result)) {
      clear_status();
    } else {
      show_status(session_.messages.last_error(), StatusColour::red);
    }
  });
  return result;
}

bool ListModel::save_and_exit() {
  bool done = false;
  run_command([&] {
    show_status(text(Table::information, setup_.texts.wait), StatusColour::blue);
    const int result = save_lines();
    // Declined with No, the window closes anyway and its close asks again
    // about the changes it still holds; Cancel keeps it.
    done = result == kFileDone || result == kFileDeclinedNo;
    if (declined(result)) {
      clear_status();
    } else if (!done) {
      show_status(session_.messages.last_error(), StatusColour::red);
    }
  });
  return done;
}

// Returns the index of the first line whose selection differs from its saved flag, or -1 when none
// does.
long ListModel::first_changed_line() const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].selected != saved_flags_[i]) return static_cast<long>(i);
  }
  return -1;
}

bool ListModel::close() {
  bool closes = false;
  // A close that comes while a command runs waits for the user to try
  // again: the command is still working on the lines.
  run_command([&] {
    show_status(text(Table::information, setup_.texts.wait), StatusColour::blue);
    // Nothing changed, so the window closes without asking.
    if (!change_mode_ && first_changed_line() < 0) {
      clear_status();
      closes = true;
      return;
    }
    const Answer answer =
        session_.prompts.ask(Prompt{text(Table::message_box, setup_.texts.changed) + kLineBreak +
                                        text(Table::message_box, setup_.texts.save_question),
                                    caption_, Icon::question, Buttons::yes_no_cancel});
    // Yes closes only when the save succeeds, No closes without saving, and Cancel or any other
    // answer keeps the window.
    switch (answer) {
      case Answer::yes:
        if (const int result = save_lines(); result == kFileDone) {
          closes = true;
        } else if (declined(result)) {
          clear_status();
        } else {
          show_status(session_.messages.last_error(), StatusColour::red);
        }
        break;
      case Answer::no:
        closes = true;
        break;
      default:
        clear_status();
        break;
    }
  });
  return closes;
}

void ListModel::export_csv() {
  run_command([&] {
    std::string all;
    // The CSV text is the export form of each record in order; when a general record exists, it is
    // passed along.
    for (std::size_t i = 0; i < lines_.size(); ++i) all += codec_.export_record(record(i));
    const auto count = static_cast<short>(lines_.size());
    platform::Result<int> done =
        setup_.general_size > 0
            ? session_.neighbours.csv_file_out_with_general(0, setup_.csv_kind, count,
                                                            general_.data(), all.data())
            : session_.neighbours.csv_file_out(0, setup_.csv_kind, count, all.data());
    if (!done)
      show_status(session_.messages.compose_error("mnuUpdateCSV_Click", done.error()),
                  StatusColour::red);
  });
}

void ListModel::help() {
  // Help also runs as a command, so it waits while another command is busy.
  run_command([&] { session_.neighbours.help(setup_.help_context); });
}

}  // namespace editorshared
