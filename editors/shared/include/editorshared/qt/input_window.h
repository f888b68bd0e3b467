// The input window of a settings editor: one record a page, its number,
// the enable box, the editor's fields in a grid, previous and next page,
// back, help and the status label. The text boxes follow the key rules of
// their kind (FormWindow).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "editorshared/input_page.h"
#include "editorshared/qt/form_window.h"
#include "editorshared/switched_devices.h"

namespace editorshared {

// The design captions (UTF-8) of the controls every input window has;
// [Button] PageUp, PageDown, Exit, Help and [EventFlag] Caption0 of the
// UI-text INI replace them in a build that is not Japanese.
struct InputWindowTexts {
  std::string page_up = "前頁(&U)";
  std::string page_down = "次頁(&D)";
  std::string exit = "戻る(&E)";
  std::string help = "ﾍﾙﾌﾟ(&H)";
  std::string event = "する";
};

class InputWindow : public FormWindow {
 public:
  InputWindow(InputPageModel& model, const QString& name, const QFont& font, QWidget* parent,
              const InputWindowTexts& texts = {});

  // Shows the model's record; call once the subclass has made its fields.
  void load();

 protected:
  void refresh() override;

  // The switched devices' controls of a connection page.
  struct SwitchedBoxes {
    std::array<QCheckBox*, kSwitchedDevices> switches{};  // chkTrigger(0..3)
    std::array<QLineEdit*, kSwitchedDevices> devices{};   // txtDevice(0..3)
    QCheckBox* no_limit = nullptr;                        // chkTime
    QComboBox* device = nullptr;                          // cmbDevice
  };
  // Makes switched_, bound to `fields`. `captions` (code page) are "on",
  // "none" and the notify word: the triggers' switches take the first,
  // chkTime the second, the contact's and the event's the third. The device
  // boxes are `device_chars` long; cmbDevice lists `devices`; chkTime runs
  // `set_no_limit` as a command.
  void make_switched(SwitchedFields& fields, std::span<const std::string> captions,
                     const std::array<std::size_t, kSwitchedDevices>& device_chars,
                     const std::vector<std::string>& devices,
                     std::function<void(bool)> set_no_limit);
  // The fields into switched_ (for show_fields).
  void show_switched();
  // A device box switched off is locked, cmbDevice with the contact's (for
  // show_states).
  void show_switched_states();
  // A row of the grid: the widgets from the left.
  static QHBoxLayout* row(std::initializer_list<QWidget*> widgets);

  InputPageModel& model_;
  // The entry number and the enable box; the editor places them in its
  // grid of fields with their labels.
  QLabel* number_ = nullptr;    // lblNumber
  QCheckBox* event_ = nullptr;  // chkEvent
  QGridLayout* fields_ = nullptr;
  // The row of page, back and help buttons.
  QHBoxLayout* buttons_ = nullptr;
  SwitchedBoxes switched_;

 private:
  SwitchedFields* switched_fields_ = nullptr;
};

}  // namespace editorshared
