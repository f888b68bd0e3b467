// A modal form of a settings editor: its model's status in the message
// line (red for refusals and errors, blue for the rest), the focus where
// the model asks for it, and text boxes with the suite's rules: a box
// keeps the text it held when it got the focus (Esc puts it back), takes
// only the keys of its kind, and typing its last character moves the
// focus on. Closing asks the model.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "editorshared/form_model.h"

namespace editorshared {

// free_text: a byte limit in the code page; device_number: word digits
// and one hexadecimal bit digit; station_number: decimal digits;
// telephone: digits, "-", "," and "."; timer_device_number: a device
// number that takes "." and no clipboard key; time_of_day: four digits,
// shown as HH:MM while the box has no focus (its maximum length is 5).
enum class BoxKind {
  free_text,
  device_number,
  station_number,
  telephone,
  timer_device_number,
  time_of_day
};

class FormWindow : public QDialog {
 public:
  FormWindow(FormModel& model, const QString& name, const QFont& font, QWidget* parent);

 protected:
  // The model's fields into the controls.
  virtual void show_fields() = 0;
  // Controls that the model enables or shows.
  virtual void show_states() {}
  // The status, the fields and the focus as the model left them.
  virtual void refresh();

  // A text box bound to `field` of the model (code-page text).
  QLineEdit* text_box(const QString& name, BoxKind kind, std::size_t max_length, std::string& field,
                      bool clipboard_keys_pass = true);
  QPushButton* button(const QString& name, const QString& caption, std::function<void()> act);
  QLabel* label(const QString& name, const QString& caption);
  // The label array lblList(0..): the design captions (UTF-8), in a build
  // that is not Japanese [section] Caption<n> for n below [section] Max.
  std::vector<QLabel*> label_array(const char* section, std::span<const char* const> design);
  // A design caption (UTF-8), or the UI-text INI's text of section/key.
  QString caption_of(const char* section, const std::string& key, const std::string& design) const;
  // Runs a model command and shows what it left.
  void act(const std::function<void()>& command);
  void set_box_text(QLineEdit* box, const std::string& text);
  // Moves the focus on as the Tab key would, unless the model is busy.
  void move_on();
  // A locked box takes no key and no focus and shows the button face.
  static void lock_box(QLineEdit* box, bool locked);

  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  FormModel& form_;
  QFont font_;
  QLabel* message_ = nullptr;  // lblMsg

 private:
  friend class BoxRules;
  void apply_focus();
  bool closing_ = false;
};

}  // namespace editorshared
