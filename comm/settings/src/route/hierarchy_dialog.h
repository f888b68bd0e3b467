// Dialog 147: walking a hierarchy of networks level by level on the route
// model. Each level is a row of cells (the link units of one PLC); opening
// a cell reads which stations are on the network behind it, a station is
// chosen with its button, Next goes one level down through it, Confirm
// composes the route to it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "route/route_model.h"

namespace commsetup {

inline constexpr int kHierarchyDialogId = 147;
inline constexpr int kIdCellPicture = 1107;
inline constexpr int kIdConfirm = 1111;
inline constexpr int kIdNext = 1100;
inline constexpr int kIdHierarchyHelp = 1101;
inline constexpr int kIdStationGroup = 1112;
inline constexpr int kIdFirstStationButton = 1191;  // station k: 1190 + k
inline constexpr int kStationButtons = 64;
inline constexpr int kStrHierarchyTitle = 57347;

enum class CellKey { enter, space, left, right, up, down };

class HierarchyDialog {
 public:
  HierarchyDialog(CRouteModel& model, bool view_only, bool second_view);

  // The initial read (and the replay of the caller's route); false when
  // the dialog cannot open (it ends with -1).
  bool open();
  std::string title() const;

  CRouteModel& model() { return model_; }
  int cursor_level() const { return cursor_level_; }
  int cursor_slot() const { return cursor_slot_; }
  bool buttons_shown() const { return buttons_shown_; }
  bool station_enabled(int station) const { return buttons_shown_ && model_.station_present(station); }
  int selected_station() const { return selected_; }
  bool confirm_enabled() const { return confirm_ && !locked_; }
  bool next_enabled() const { return next_ && !locked_; }
  int level_rows() const;  // rows with cells: 0 to 4

  void click_cell(int level, int slot);
  void open_cell();  // double-click, Enter, Space on the cursor cell
  void key(CellKey key);
  void select_station(int station);
  // Help: the route-help callback with 1, else the help file at the
  // second context (or the station dialog's context + 10).
  bool help_shown() const;
  void help();
  void next();
  void confirm();
  void cancel();
  std::optional<int> end_code() const { return end_code_; }
  // The unit number of the cell under the cursor when Confirm was chosen.
  int confirmed_unit() const { return confirmed_unit_; }

  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kFailed = -1;

 private:
  bool via_cpu() const { return model_.kind == kKindViaCpu; }
  bool replay(const ParsedRoute& route);
  void hide_buttons();
  bool level_allows_next(int level) const;
  void move_cursor(int level, int slot);
  void update_next();

  CRouteModel& model_;
  bool view_only_;
  bool second_view_;
  bool locked_;
  int cursor_level_ = 0;
  int cursor_slot_ = 0;
  bool buttons_shown_ = false;
  int selected_ = 0;
  bool confirm_ = false;
  bool next_ = false;
  int confirmed_unit_ = 0;
  std::optional<int> end_code_;
};

}  // namespace commsetup
