/*
 * Maps the Configuration dialog's check boxes onto the log switches. A box's place in kSwitchBoxes
 * is its slot in checks_, and controls are found there by id. load reads the switches and folder
 * into that state, the dialog reads and changes boxes by control id, and save writes every box and
 * the folder back. save returns the names it could not write, which unwritten_message turns into
 * text.
 */
#include "config/log_config.h"

#include <algorithm>

#include "texts/monitor_texts.h"

namespace commmonitor {

// Each value must appear in logswitches::kSwitchNames; load and save index the switches by its
// position there.
const std::array<SwitchBox, logswitches::kSwitchCount> kSwitchBoxes = {{
    {1013, "Com1", "COM1               QorCom1_YYMMDD_HHMMSS.LOG", 0},
    {1014, "Com2", "COM2               QorCom2_YYMMDD_HHMMSS.LOG", 0},
    {1015, "Com3", "COM3               QorCom3_YYMMDD_HHMMSS.LOG", 0},
    {1016, "Com4", "COM4               QorCom4_YYMMDD_HHMMSS.LOG", 0},
    {1017, "Com5", "COM5               QorCom5_YYMMDD_HHMMSS.LOG", 0},
    {1018, "Ethernet", "Ethernet           QorEthernetX_YYMMDD_HHMMSS.LOG", 0},
    {1019, "H0", "DADOZA-R(0)   QorH0_YYMMDD_HHMMSS.LOG", 0},
    {1020, "H1", "ZIRADA-R(1)   QorH1_YYMMDD_HHMMSS.LOG", 0},
    {1021, "H2", "ZIRADA-R(2)   QorH2_YYMMDD_HHMMSS.LOG", 0},
    {1024, "P", "VIVEVU-V       QorP_YYMMDD_HHMMSS.LOG", 0},
    {1025, "Com6", "COM6", 1},
    {1026, "Com7", "COM7", 1},
    {1027, "Com8", "COM8", 1},
    {1028, "Com9", "COM9", 1},
    {1029, "Com10", "COM10", 1},
    {1030, "Com11", "COM11", 1},
    {1031, "Com12", "COM12", 1},
    {1032, "Com13", "COM13", 1},
    {1033, "Com14", "COM14", 1},
    {1034, "Com15", "COM15", 1},
    {1035, "USBDV", "USB-DV           QorUSBDV_YYMMDD_HHMMSS.LOG", 0},
}};

namespace {

// A linear search that returns -1 for an id not in the table. checked then reports false, and
// set_checked changes nothing.
int box_index(int control) {
  for (std::size_t i = 0; i < kSwitchBoxes.size(); ++i) {
    if (kSwitchBoxes[i].control == control) return static_cast<int>(i);
  }
  return -1;
}

// Gives the value's position in kSwitchNames, or the size of kSwitchNames when the name is absent.
int switch_index(std::string_view value) {
  const auto& names = logswitches::kSwitchNames;
  return static_cast<int>(std::find(names.begin(), names.end(), value) - names.begin());
}

}  // namespace

void LogConfigModel::load() {
  logswitches::LogSwitches switches;
  logswitches::ReadLogSwitches(switches);
  folder_ = switches.folder;
  for (std::size_t i = 0; i < kSwitchBoxes.size(); ++i) {
    const int index = switch_index(kSwitchBoxes[i].value);
    // Any stored value other than kSwitchOff checks the box.
    checks_[i] = switches.switches[static_cast<std::size_t>(index)] != logswitches::kSwitchOff;
  }
}

bool LogConfigModel::checked(int control) const {
  const int i = box_index(control);
  return i >= 0 && checks_[static_cast<std::size_t>(i)];
}

void LogConfigModel::set_checked(int control, bool on) {
  const int i = box_index(control);
  if (i >= 0) checks_[static_cast<std::size_t>(i)] = on;
}

void LogConfigModel::choose_folder(const std::filesystem::path& chosen) {
  std::string folder = chosen.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // An empty choice keeps the previous folder.
  if (!folder.empty()) folder_ = folder;
}

std::vector<std::string> LogConfigModel::save() const {
  logswitches::LogSwitches switches;
  for (std::size_t i = 0; i < kSwitchBoxes.size(); ++i) {
    const int index = switch_index(kSwitchBoxes[i].value);
    // Each box writes its switch as either kSwitchOn or kSwitchOff, whatever value load read.
    switches.switches[static_cast<std::size_t>(index)] =
        checks_[i] ? logswitches::kSwitchOn : logswitches::kSwitchOff;
  }
  switches.folder = folder_;
  return logswitches::WriteLogSwitches(switches);
}

std::string unwritten_message(const std::vector<std::string>& names) {
  std::string text(kSwitchesNotWritten);
  // For example, {"Com1", "H0"} appends " Com1, H0" to kSwitchesNotWritten.
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
  return text;
}

}  // namespace commmonitor
