// Dialog 140: which station the caller's task addresses and how frames
// reach it (own PLC, multi-drop, a route number, a hierarchy station through
// the CPU or the attached link unit); and dialog 172, the hierarchy
// registered in the PLC, read or cleared.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "route/ipunit_route_dialog.h"
#include "route/route_model.h"

namespace commsetup {

inline constexpr int kStationDialogId = 140;
inline constexpr int kLevelDialogId = 172;
inline constexpr int kIdStationLabel = 1065;
inline constexpr int kIdStationBox = 1067;
inline constexpr int kIdRouteBox = 1651;
inline constexpr int kIdLevels = 1610;
inline constexpr int kIdViaCpu = 1108;
inline constexpr int kIdViaUnit = 1109;
inline constexpr int kIdOtherTask = 1088;
inline constexpr int kIdStationHelp = 1062;
inline constexpr int kIdLevelRead = 1612;
inline constexpr int kIdLevelClear = 1611;
inline constexpr int kIdLevelText = 1613;
inline constexpr int kStrStationMultiDrop = 26;  // "局番(1-99)："
inline constexpr int kStrStationHierarchy = 28;  // "局番(1-64)："
inline constexpr int kStrSetInRange = 30;        // "の範囲で設定して下さい。"
inline constexpr int kStrStationTitle = 39;      // "通信局指定"
inline constexpr int kRoutesMost = 15;

class HierarchyDialog;

class StationDialog {
 public:
  // `view_only`: nothing but Cancel and Help when the caller's tool asks so.
  StationDialog(CRouteModel& model, bool view_only, bool second_view);

  std::string title() const;
  int option() const { return option_; }  // 0-6: kinds 1 ... 64
  int kind() const { return model_.kind; }
  const std::string& station_text() const { return station_text_; }
  void set_station_text(std::string text);
  int route_number() const { return route_number_; }
  void set_route_number(int route);
  // The station list of the kind and its label (a string id).
  const std::vector<int>& station_items() const { return station_items_; }
  int label_string() const { return label_string_; }
  bool route_box_enabled() const { return route_box_ && !locked_; }
  bool via_cpu_enabled() const { return model_.kind == kKindViaCpu && !locked_; }
  bool via_unit_enabled() const { return model_.kind == kKindViaUnit && !locked_; }
  bool levels_enabled() const { return model_.kind == kKindOwn && !locked_; }
  bool options_enabled() const { return !locked_; }
  bool ok_enabled() const { return !locked_; }

  void choose_option(int index);
  void take_other_task();
  void via_cpu();
  void via_unit();
  void show_levels();
  // Help: the route-help callback with 0 when one is installed, else the
  // caller's help file at the dialog's context; hidden without either.
  bool help_shown() const;
  void help();
  void ok();
  void cancel();
  std::optional<int> end_code() const { return end_code_; }

  CRouteModel& model() { return model_; }
  bool view_only() const { return view_only_; }
  bool second_view() const { return second_view_; }

  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

 private:
  void apply_kind();
  int station_number() const;
  void run_hierarchy();

  CRouteModel& model_;
  bool view_only_;
  bool second_view_;
  bool locked_;
  int option_ = 0;
  std::string station_text_;
  int route_number_ = 1;
  std::vector<int> station_items_;
  int label_string_ = kStrStationOwnOnly;
  bool route_box_ = false;
  std::optional<int> end_code_;
};

// Dialog 172 on the caller's record.
class LevelDialog {
 public:
  LevelDialog(plclink::OpenRecord& record, std::string caption, char* route_buffer);
  void read();
  void clear();
  void close() { end_code_ = 2; }
  const std::string& text() const { return text_; }
  std::optional<int> end_code() const { return end_code_; }

 private:
  void warn(int code);
  void show_code(int code, int otherwise);

  plclink::OpenRecord& record_;
  std::string caption_;
  char* route_buffer_;
  std::string text_;
  std::optional<int> end_code_;
};

}  // namespace commsetup
