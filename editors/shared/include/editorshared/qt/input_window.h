// The input window of a settings editor: one record a page, its number,
// the enable box, the editor's fields in a grid, previous and next page,
// back, help and the status label. The text boxes follow the key rules of
// their kind; a box keeps the text it held when it got the focus (Esc puts
// it back), and typing its last character moves the focus on.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "editorshared/input_page.h"

namespace editorshared {

enum class BoxKind { free_text, device_number, station_number };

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

class InputWindow : public QDialog {
 public:
  InputWindow(InputPageModel& model, const QString& name, const QFont& font, QWidget* parent,
              const InputWindowTexts& texts = {});

  // Shows the model's record; call once the subclass has made its fields.
  void load();

 protected:
  // The model's fields into the controls.
  virtual void show_fields() = 0;
  // Controls that the model enables or shows.
  virtual void show_states() {}

  // A text box bound to `field` of the model (code-page text).
  QLineEdit* text_box(const QString& name, BoxKind kind, std::size_t max_length, std::string& field,
                      bool clipboard_keys_pass = true);
  QPushButton* button(const QString& name, const QString& caption, std::function<void()> act);
  QLabel* label(const QString& name, const QString& caption);
  // A design caption (UTF-8), or the UI-text INI's text of section/key.
  QString caption_of(const char* section, const std::string& key, const std::string& design) const;
  // Runs a model command and shows what it left.
  void act(const std::function<void()>& command);
  void refresh();
  void set_box_text(QLineEdit* box, const std::string& text);

  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  InputPageModel& model_;
  QFont font_;
  // The entry number and the enable box; the editor places them in its
  // grid of fields with their labels.
  QLabel* number_ = nullptr;    // lblNumber
  QCheckBox* event_ = nullptr;  // chkEvent
  QGridLayout* fields_ = nullptr;
  QLabel* message_ = nullptr;  // lblMsg

 private:
  friend class BoxRules;
  void apply_focus();
  bool closing_ = false;
};

}  // namespace editorshared
