// The preferences window's modal forms without their widgets: the nine
// options (OptionChk), the modem reception (Modem) and the 65-or-more
// sites (Modem65). Each works on its own copy and hands its values to the
// window's record only on OK; Cancel and the close box hand back nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editorshared/form_model.h"
#include "records/preferences_ini.h"

namespace prefedit {

class OptionModel : public editorshared::FormModel {
 public:
  OptionModel(editorshared::EditorSession& session, std::string caption, PreferencesRecord& target);
  // chkDB0 .. chkDB8: DBLCLICK, ToggleSwitch, Menubar, Toolbar,
  // SheetChange, Root, ShiftJisReverse, ETHERUNIT, READCMD. A value other
  // than 0 and 1 shows grey and is handed back as stored until changed.
  std::array<std::int16_t, 9> values{};
  // The byte-swap box is shown in the Japanese build only.
  bool byte_swap_shown() const { return !session().uses_ini(); }
  void ok();
  bool close() override { return true; }

 private:
  std::array<std::int16_t PreferencesRecord::*, 9> fields_;
  PreferencesRecord& target_;
};

class ModemModel : public editorshared::FormModel {
 public:
  ModemModel(editorshared::EditorSession& session, std::string caption, PreferencesRecord& target);
  std::string event;       // txtDB0, after "V"
  bool automatic = false;  // chkDB0: the permission event goes on by itself
  int minutes = 5;         // cmbDB0's value
  // cmbDB0's values: 1 to 30 and 35 to 95 by 5, and a stored value
  // outside them, so that it shows as stored.
  const std::vector<int>& items() const { return items_; }
  // 0, or -1 .. -3 after the message and the focus.
  int check();
  // OK: true when the values were handed back and the form closes.
  bool ok();
  bool close() override { return true; }

 private:
  std::vector<int> items_;
  PreferencesRecord& target_;
};

class Modem65Model : public editorshared::FormModel {
 public:
  Modem65Model(editorshared::EditorSession& session, std::string caption,
               PreferencesRecord& target);
  bool relay_on = true;    // chkDB0
  std::string letter;      // cmbDB0
  std::string relay;       // txtDB0
  bool event_on = true;    // chkDB1
  std::string event;       // txtDB1, after "V"
  std::string register_;   // txtDB2, after "DT"
  std::string register_device = "DT";  // lblList6's caption
  // cmbDB0's items: L, R, Y and a stored letter outside them.
  const std::vector<std::string>& letters() const { return letters_; }
  // The text cmbDB0 shows for letters()[index]: a stored letter the list
  // cannot offer carries the mark " *", as the other editors show one.
  std::string letter_item(std::size_t index) const;
  int check();
  bool ok();
  void local();  // cmdLocal: unitreg -65
  bool close() override { return true; }

 private:
  static constexpr std::size_t kListedLetters = 3;
  std::vector<std::string> letters_{"L", "R", "Y"};
  PreferencesRecord& target_;
};

}  // namespace prefedit
