// The input window of a settings editor: one record a page, its number,
// the enable box, the editor's fields in a grid, previous and next page,
// back, help and the status label. The text boxes follow the key rules of
// their kind (FormWindow).
#pragma once

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <string>

#include "editorshared/input_page.h"
#include "editorshared/qt/form_window.h"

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

  InputPageModel& model_;
  // The entry number and the enable box; the editor places them in its
  // grid of fields with their labels.
  QLabel* number_ = nullptr;    // lblNumber
  QCheckBox* event_ = nullptr;  // chkEvent
  QGridLayout* fields_ = nullptr;
  // The row of page, back and help buttons.
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace editorshared
