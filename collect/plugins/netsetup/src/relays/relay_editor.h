// The VOLKA relay settings editor without its window: W_RELAY.PLC and
// W_RELAY.CMT through their work copies, the shown rows and the set check.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editorkit/lists.h"
#include "editorkit/qt/registration.h"
#include "editorkit/session.h"
#include "relays/relay_texts.h"

namespace netsetup {

inline constexpr int kVolkaNumbers = 64;
inline constexpr int kShownRows = 5;
inline constexpr int kLastFirstEntry = settingsfiles::kRelayEntries - kShownRows + 1;  // 596
inline constexpr int kSetCommentChars = 32;
inline constexpr int kEntryCommentChars = 80;
inline constexpr int kModemNetwork = 4;

inline constexpr const char* kFailedToReadBox = "Failed to read file.";
inline constexpr const char* kSaveAnyway = "Error occurred.\nDo you want to save?";
inline constexpr const char* kQuitAnyway = "Error occurred.\nDo you want to quit?";

const editorkit::EditorIdentity& identity();

// Opens (creating or completing) the files, makes the work copies and the
// model. `network_type` is commonlib's for the main program's connection.
editorkit::Opened open_relays(const editorkit::OpeningRequest& request, int network_type);

// What a row shows.
struct ShownRow {
  int entry = 0;
  bool execute = false;
  int node = 0;
  int area = 0;
  int first_word = 0;
  int word_count = 1;
  std::string comment;
  RangeTexts range;
  RangeTexts notation;  // kNoNotation both when not read
  bool error = false;
};

class RelayEditor final : public editorkit::EditorSession {
 public:
  RelayEditor(const editorkit::OpeningRequest& request, int network_type);
  // Makes the work copies of the two files (comments first) and reads the
  // comments and the first set from them.
  platform::Status make_work_copies(const std::string& relays, const std::string& comments);

  bool has_select_command() const override;
  void window_opening() override;
  std::int16_t selected_number() const override { return static_cast<std::int16_t>(volka_); }
  bool take_window() override;
  editorkit::SaveOutcome save(editorkit::SaveReason reason) override;
  bool changed() const override { return changed_; }

  // --- what the window shows ---
  bool local_mode() const { return local_; }
  int volka_number() const { return volka_; }
  int first_entry() const { return first_; }
  const std::vector<std::string>& list_lines() const { return lines_; }  // VOLKA numbers 1-64
  const std::string& set_comment() const { return set_comment_; }
  ShownRow row(int r) const;
  static constexpr editorkit::ScrollRange kScroll{1, kLastFirstEntry, 5};

  // --- what the window hands over ---
  void set_set_comment(std::string text) { set_comment_ = std::move(text); }
  void set_row_comment(int r, std::string text);
  void set_execute(int r, bool execute);
  void set_node(int r, int node);
  void set_area(int r, int area);
  void set_word_count(int r, int count);
  // Stored on every change of the field; the ranges follow when it is left.
  void set_first_word(int r, int word);
  void first_word_left() { compute_rows(); }
  void clear_row_error(int r) { errors_[static_cast<std::size_t>(r)] = false; }

  // --- commands of the window ---
  void choose_volka_number(int number);
  void scroll(editorkit::ScrollAction action, int thumb = 0);
  // Tabbing out of the last row: true when the rows moved down one entry,
  // false when the focus goes on (the rows end at entry 600).
  bool tab_forward();
  // Tabbing back into the first row: true when the rows moved up one entry.
  bool tab_backward();

 protected:
  bool prepare_leaving(editorkit::LeaveCommand command) override;
  bool prepare_export() override;
  std::int16_t result_after_save_and_exit() const override { return result_number_; }

 private:
  int set_index() const { return local_ ? 0 : volka_; }
  editorkit::fs::path relays_copy() const;
  editorkit::fs::path comments_copy() const;
  RelayEntry& set_entry(int entry) { return set_[static_cast<std::size_t>(entry - 1)]; }
  RelayEntry& shown(int r) { return set_entry(first_ + r); }
  bool read_set(int set);
  void compute_rows();
  bool move_rows_to(int first);
  // The set check with its status text; true when valid.
  bool set_is_valid();

  editorkit::WorkFolder folder_;
  std::int16_t mode_value_;
  bool local_;
  int volka_;
  int first_ = 1;
  std::int16_t result_number_;
  bool changed_ = false;
  std::string set_comment_;
  std::vector<std::string> comments_;  // of the 65 sets as last taken
  std::vector<std::string> lines_;
  std::vector<RelayEntry> set_;  // the current set as edited
  std::array<RelayEntry, kShownRows> last_taken_{};
  std::array<bool, kShownRows> errors_{};
  std::array<ShownRow, kShownRows> rows_{};
};

}  // namespace netsetup
