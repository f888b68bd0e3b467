// Dialog 166: the Ethernet connection of the local kinds 7 and 14 (the
// computer's address and station, and either a list of destination PLCs,
// each on its own computer port counted up from a first port, or one
// destination when the link unit's station is used); and dialog 168, one
// destination of the list.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/param_dialog.h"
#include "dialogs/sub_dialog.h"
#include "plclink/destination_entry.h"

namespace commsetup {

inline constexpr int kShortStationRange = 64;
inline constexpr int kLongStationRange = 254;

// The computer port of station `station` with first port `first`.
int computer_port_for(int first, int station);
// The first port the computer ports count from: 0, or 1025 to 32704
// (anything else counts as 1025).
int counting_first_port(long long first);
// A destination file's address as four octets: three parts of at most
// three characters and the rest after the third dot; a missing part is 0.
std::string destination_address_text(std::string_view text);

struct MultiEtherEntry {
  int station = 1;
  int header = 1;  // 1: through the IPUNIT unit, 2: without
  int port = 1025;
  int computer_port = 0;
  std::string address;
};

class EtherDestDialog final : public SubDialog {
 public:
  using StationTaken = std::function<bool(int station)>;
  EtherDestDialog(const MultiEtherEntry& entry, bool adding, int first_port, int range,
                  const plclink::OpenRecord& record, const char* program_key, StationTaken taken);
  int dialog_id() const override;

  bool use_unit = true;
  std::string station;
  std::string address;
  std::string port;
  const std::string& computer_port() const { return computer_port_; }

  void type_station(const std::string& text);
  void press_ok();
  int focus() const { return focus_; }
  const MultiEtherEntry& entry() const { return entry_; }

 private:
  MultiEtherEntry entry_;
  bool adding_;
  int opened_station_;
  int first_port_;
  int range_;
  const plclink::OpenRecord& record_;
  const char* program_key_;
  StationTaken taken_;
  std::string computer_port_;
  int focus_ = 0;
};

class MultiEtherDialog final : public ParamDialog {
 public:
  MultiEtherDialog(int kind, RunContext& run, int help_context, std::uint32_t flags);

  bool auto_address = true;
  std::string own_address;
  std::string first_port = "0";
  std::string own_station = "64";
  int timeout = 15;
  int connect_timeout = 60;
  bool link_unit = true;
  bool single_use_unit = true;
  std::string single_address;
  std::string single_port = "1025";
  std::string single_station = "1";

  int station_range() const { return range_; }
  const std::string& computer_address() const { return computer_address_; }
  // The rows, in station order.
  std::vector<MultiEtherEntry> rows() const;
  std::string station_text(int station) const;
  bool selected(int station) const { return selected_.count(station) != 0; }
  bool station_taken(int station) const { return entries_.count(station) != 0; }
  int focus() const { return focus_; }

  void set_selection(const std::vector<int>& stations);
  void select_all();
  void toggle_auto_address();
  void toggle_link_unit();
  void toggle_single_use_unit();
  // Leaving the first-port field for another field.
  void leave_first_port();
  void press_add();
  void press_change();
  void press_delete();
  void press_initialise();
  void press_ok() override;

  bool enabled(int control) const override;
  bool visible(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  bool complete_ok() override;
  bool take_and_check(bool messages);
  void recompute_ports(bool messages);
  void fail(int code, int control, bool messages);
  void add_entry(const MultiEtherEntry& entry);

  int range_ = kShortStationRange;
  std::string computer_address_;
  std::map<int, MultiEtherEntry> entries_;  // by station: the row order
  std::set<int> selected_;
  int mark_ = 0;  // the station of the row holding the selection mark
  int focus_ = 0;
};

}  // namespace commsetup
