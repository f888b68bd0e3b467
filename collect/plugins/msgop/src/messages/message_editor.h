// The word-message editor without its window: W_WRDMSG.PLC through its
// work copy, one message number (a text and colours for each data value
// 0 to 4096) at a time, numbers added and deleted, and the save that
// writes the file anew when numbers were deleted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editorkit/lists.h"
#include "editorkit/qt/registration.h"
#include "editorkit/session.h"
#include "messages/message_file.h"
#include "settingsfiles/word_message_file.h"

namespace msgop {

using settingsfiles::MessageRow;
using settingsfiles::WordMessage;

inline constexpr int kMaxNumbers = settingsfiles::kMessageNumbers;
inline constexpr int kShownRows = 10;
inline constexpr int kLastFirstRow = settingsfiles::kMessageValues - kShownRows + 1;  // 4088
inline constexpr int kTextChars = settingsfiles::kMessageTextChars;

inline constexpr const char* kCaption = "Message";
inline constexpr const char* kLoading = "Data is being displayed. Please wait.";
inline constexpr const char* kSaving = "Data is being renewed. Please wait.";
inline constexpr const char* kAddFailed = "Failed to Add Message No.";
inline constexpr const char* kSample = "           Select color           ";

const editorkit::EditorIdentity& identity();

// Opens (creating) the file, makes the work copy and the model, behind the
// wait window.
editorkit::Opened open_messages(const editorkit::OpeningRequest& request);

// What a row shows.
struct ShownRow {
  int value = 0;
  std::string text;
  int colour = 0;
  bool background = false;  // the background colour applies
  int background_colour = 0;
};

enum class Editing { characters, colours };

class MessageEditor final : public editorkit::EditorSession {
 public:
  MessageEditor(const editorkit::OpeningRequest& request, int count_in_file);
  platform::Status make_work_copy(const std::string& messages);
  // Adds message number 1 to a work copy that holds none.
  bool add_first_number();
  // The number opened first: mode 0 opens `number` within the numbers held,
  // every other mode number 1.
  void start_at(std::int16_t mode, std::int16_t number);

  void window_opening() override;
  std::int16_t selected_number() const override { return static_cast<std::int16_t>(current_); }
  bool take_window() override;
  editorkit::SaveOutcome save(editorkit::SaveReason reason) override;
  bool changed() const override { return changed_; }

  // --- what the window shows ---
  int numbers() const { return numbers_; }
  int current() const { return current_; }
  int first_row() const { return first_; }
  const std::vector<std::string>& list_lines() const { return lines_; }
  std::string comment() const;
  ShownRow row(int r) const;
  bool can_add() const { return numbers_ < kMaxNumbers; }
  bool can_delete() const { return numbers_ > 1; }
  Editing editing() const { return editing_; }
  int character_colour() const { return character_colour_; }
  bool background_chosen() const { return background_; }
  int background_colour() const { return background_colour_; }
  static constexpr editorkit::ScrollRange kScroll{1, kLastFirstRow, 10};

  // --- what the window hands over ---
  void set_comment(std::string text);
  void set_row_text(int r, std::string text);

  // --- colours ---
  void set_editing(Editing editing) { editing_ = editing; }
  void choose_character_colour(int colour);
  void choose_background_colour(int colour);
  void choose_background(bool yes);
  // A click on a row's drawing while colours are edited.
  void paint_row(int r);

  // --- commands ---
  void choose_number(int number);
  void scroll(editorkit::ScrollAction action, int thumb = 0);
  // Tabbing out of the tenth row: true when the rows moved down one.
  bool tab_forward();
  // Tabbing back out of the first row: true when the rows moved up one.
  bool tab_backward();
  void command_add();
  void command_delete();

 private:
  editorkit::fs::path work_copy() const;
  bool read_number(int number);
  bool write_number(int number, const WordMessage& message);
  bool add_number();
  bool save_file();

  editorkit::WorkFolder folder_;
  int in_file_;      // message numbers the work copy's head counts
  int numbers_ = 0;  // message numbers the editor holds
  int current_ = 1;
  int first_ = 1;
  bool changed_ = false;
  Editing editing_ = Editing::characters;
  int character_colour_ = 0;
  bool background_ = false;
  int background_colour_ = -1;
  std::vector<std::string> lines_;
  std::unique_ptr<WordMessage> edited_;
  std::unique_ptr<WordMessage> taken_;
};

}  // namespace msgop
