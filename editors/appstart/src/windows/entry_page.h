// The entry dialog's logic without widgets: one application start a page,
// its checks before every page step, the field reactions, the station
// picker and the file choosers. The view copies its controls into
// `fields` before each action and shows `fields`, `enables()`, `status`
// and `focus` after it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/win_exec_document.h"
#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"
#include "windows/app_start_list.h"

namespace appstart {

// Control ids of the dialog's fields that a failed check gives the focus.
enum class EntryField { none = 0, trigger = 1003, relay = 1007, event = 1009 };

inline constexpr int kStationCount = 64;
inline constexpr int kNodeCount = 65;  // 0 to 64
inline constexpr int kTriggerChars = 4;
inline constexpr int kRelayChars = 4;
inline constexpr int kEventChars = 3;
inline constexpr int kFileNameChars = 256;
inline constexpr int kArgumentChars = 256;
inline constexpr int kCommentChars = 40;

struct EntryFields {
  bool execute = false;
  bool trigger_m = true;      // "M", else "V"
  std::string trigger_number;
  int station_index = 0;      // station - 1; -1: the stored station is kept
  bool relay_flag = false;
  int node_index = 0;         // the node; -1: the stored node is kept
  int relay_index = 0;        // in relay_names(); -1: none chosen
  std::string relay_number;
  bool event_flag = false;
  std::string event_number;
  std::string file_name;
  std::string argument;
  std::string comment;
};

struct EntryEnables {
  bool volka_controls = true;  // the station list and its Reference button
  bool relay_check = false;
  bool relay_fields = true;    // node, relay device and number
  bool event_field = true;
};

// What a typed character becomes in the number fields: digits and A-F
// (upper-cased); nullopt: the key is swallowed.
std::optional<char> number_field_char(char typed);

class EntryPage {
 public:
  enum Result { exited = 0, closed = 2, no_devices = 3 };
  using FollowUp = std::function<void(FollowMode mode, int index)>;

  EntryPage(WinExecDocument& document, editorshared::Prompts& prompts,
            editorshared::Neighbours& neighbours, FollowUp follow_up, int index);

  // Loads the relay devices of [AppStart]; without any, says line 281 of
  // the general messages and gives false (the dialog ends with no_devices).
  bool open();
  const std::vector<std::string>& relay_names() const { return relay_names_; }
  bool volka() const { return document_.location().volka; }

  int index() const { return index_; }
  void show(int index);

  EntryFields fields;
  EntryEnables enables() const;
  std::string status;
  EntryField focus = EntryField::none;
  std::optional<Result> result;

  void trigger_changed();
  // Check boxes 1004 and 1008 only change what is enabled (enables()).

  void page_up();
  void page_down();
  void exit();
  void close();

  void help() { neighbours_.help(kHelpContext); }
  void pick_station();
  void choose_file_name();
  void choose_argument();

 private:
  bool check_page();
  std::string start_folder(const std::string& field) const;

  WinExecDocument& document_;
  editorshared::Prompts& prompts_;
  editorshared::Neighbours& neighbours_;
  FollowUp follow_up_;
  int index_;
  settingsfiles::WinExecRecord shown_{};
  std::vector<std::string> relay_names_;
};

}  // namespace appstart
