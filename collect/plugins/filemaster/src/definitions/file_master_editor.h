// The file-master editor without its window: the 600 user-file
// definitions of W_USRFFL.PLC and their comments in W_USRFFL.CMT through
// the work copies, the checks of a definition as it is typed, the field
// types, the clipboard, and the deletion of a definition's data files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editorkit/lists.h"
#include "editorkit/qt/registration.h"
#include "editorkit/session.h"
#include "settingsfiles/user_file_file.h"

namespace filemaster {

using settingsfiles::UserFileDefinition;

inline constexpr int kDefinitions = settingsfiles::kUserFileCount;
inline constexpr int kFields = settingsfiles::kUserFileFields;
inline constexpr int kShownRows = 5;
inline constexpr int kLastFirstRow = kFields - kShownRows + 1;  // 252
inline constexpr int kCommentChars = settingsfiles::kUserFileCommentChars;
inline constexpr int kFieldCommentChars = 80;
inline constexpr int kEvents = 1600;
inline constexpr int kMaxRecords = 30000;

namespace text {
inline constexpr const char* kChanged =
    "The data has been changed.\nDo you want to save the changes?";
inline constexpr const char* kBadName = "There is an error in the filename. Change the filename.";
inline constexpr const char* kSameName =
    "The same filename is set. The filename cannot be modified.";
inline constexpr const char* kBadQuantity = "The number of records is from 1 to 30,000.";
inline constexpr const char* kCollectedFields =
    "File already exists. Cannot modify existing record.";
inline constexpr const char* kPreviousNone =
    "Cannot set because previous No. has a \"Not specified.\"";
inline constexpr const char* kCollectedCut = "File already exists. Cannot delete saved contents.";
inline constexpr const char* kCollecting = "Cannot delete because TAVRO is operating. Quit TAVRO.";
inline constexpr const char* kNothingToDelete = "No file to delete.";
inline constexpr const char* kNotAllDeleted = "Some data files could not be deleted.";
inline constexpr const char* kPasteQuestion = "Do you want to paste saved contents?";
}  // namespace text

const editorkit::EditorIdentity& identity();

// What the editor asks of the world around it.
struct Surroundings {
  // Non-zero while the spreadsheet side reports that collection runs.
  std::function<bool()> collecting;
  std::function<void()> convert_ftp_table;
  std::function<void(std::int16_t)> clear_ftp_assignments;
};

editorkit::Opened open_file_masters(const editorkit::OpeningRequest& request,
                                    Surroundings surroundings);

// Definition n as a new file holds it: record quantity 1, no events.
UserFileDefinition new_definition();

// The event list's texts: "No", then "0" .. "F", "10" .. "99F".
std::string event_text(int event);
// The list index of a stored event (0 for none).
int full_event_index(const UserFileDefinition& definition);
int display_event_index(const UserFileDefinition& definition);

enum class Method { only_specified, all_after };

class FileMasterEditor final : public editorkit::EditorSession {
 public:
  FileMasterEditor(const editorkit::OpeningRequest& request, Surroundings surroundings);
  platform::Status make_work_copies(const std::string& definitions, const std::string& comments);

  void window_opening() override;
  std::int16_t selected_number() const override { return static_cast<std::int16_t>(current_); }
  bool take_window() override;
  editorkit::SaveOutcome save(editorkit::SaveReason reason) override;
  bool changed() const override { return changed_; }

  // --- what the window shows ---
  int current() const { return current_; }
  const std::vector<std::string>& list_lines() const { return lines_; }
  const std::string& comment() const { return comment_; }
  const UserFileDefinition& definition() const { return *edited_; }
  const std::string& name_text() const { return name_text_; }
  const std::string& quantity_text() const { return quantity_text_; }
  // A data file exists: name, quantity and write mode cannot change.
  bool collected() const { return collected_; }
  bool name_error() const { return name_error_; }
  bool quantity_error() const { return quantity_error_; }
  int first_row() const { return first_row_; }
  bool can_paste() const { return clipboard_ != nullptr; }
  static constexpr editorkit::ScrollRange kScroll{1, kLastFirstRow, 5};

  // --- what the window hands over ---
  void set_comment(std::string text) { comment_ = std::move(text); }
  void set_name_text(std::string text) { name_text_ = std::move(text); }
  void set_quantity_text(std::string text) { quantity_text_ = std::move(text); }
  void set_write_mode(int mode);
  void set_when_full(int treatment);
  void set_full_event(int index);     // 0: none
  void set_display_event(int index);  // 0: none
  void set_decimals(int decimals);
  void set_field_comment(int row, std::string text);
  void choose_type(int type) { type_ = type; }
  void choose_method(Method method) { method_ = method; }

  // --- checks as fields are left, and the error displays ---
  void file_name_left();
  void quantity_left();
  void clear_name_error();
  void clear_quantity_error();

  // --- commands ---
  void apply_type(int row);
  void command_copy();
  void command_paste();
  void command_cut();
  void command_delete_file();
  void choose_definition(int number);
  void scroll(editorkit::ScrollAction action, int thumb = 0);
  bool tab_forward();
  bool tab_backward();

 private:
  editorkit::fs::path definitions_copy() const;
  editorkit::fs::path comments_copy() const;
  bool read_definition(int number);
  // The window's fields into the definition as edited (nothing written).
  void apply_window();
  bool input_in_error();
  bool name_in_use(std::string_view name) const;
  std::string line_of(int number, std::string_view comment) const;
  void refresh_collected();
  void refresh_lines();
  bool move_rows(int first);

  editorkit::WorkFolder folder_;
  Surroundings surroundings_;
  int current_;
  int first_row_ = 1;
  bool changed_ = false;
  bool comment_pending_ = false;  // a comment whose write failed, to try again
  bool collected_ = false;
  bool name_error_ = false;
  bool quantity_error_ = false;
  int type_ = settingsfiles::field_type::kNone;
  Method method_ = Method::only_specified;
  std::string comment_;
  std::string name_text_;
  std::string quantity_text_;
  std::vector<std::string> names_;     // the 600 file names as the table holds them
  std::vector<std::string> comments_;  // the 600 comments as last taken
  std::vector<std::string> lines_;
  std::unique_ptr<UserFileDefinition> edited_;
  std::unique_ptr<UserFileDefinition> taken_;
  std::unique_ptr<UserFileDefinition> clipboard_;
  std::string clipboard_comment_;
};

}  // namespace filemaster
