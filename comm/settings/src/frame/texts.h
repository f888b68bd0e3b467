// The library's texts: its string table and the captions and control
// texts of its dialogs, from the language resources loaded for the call
// (base name "KELM_QorCM"), else the library's own Japanese texts. 8-bit
// text in the resource code page.
#pragma once

#include <string>

namespace commsetup {

inline constexpr const char* kResourceBaseName = "KELM_QorCM";
// Shown when no dialog can be made for the current kind (no display, or a
// kind without a dialog).
inline constexpr const char* kCannotCreateDialog = "Can't Create Dialog!!";

enum SettingsString : int {
  kStrTitle = 40,                 // the parameter dialogs' window title
  kStrUsbModel = 41,              // the model shown in dialog 185
  kStrLabelUsb = 57345,
  kStrLabelNoConnection = 57348,
  kStrLabelModem = 57349,
  kStrLabelBoardH = 57350,
  kStrLabelBoardP = 57351,
  kStrLabelEthernet = 57352,
  kStrLabelRs232c = 57353,
  kStrLabelVolka = 57354,
  kStrLabelEthernetLocal = 57369,
  kStrLabelEthernetRemote = 57370,
};

std::string settings_string(int id);
std::string dialog_caption(int dialog);
// The text of a control (a label, a button, a radio); empty when it has none.
std::string control_text(int dialog, int control);

}  // namespace commsetup
