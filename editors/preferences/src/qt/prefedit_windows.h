// prefedit's windows: the preferences window Environ and its forms
// OptionChk, Modem and Modem65, thin views over their models.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <array>
#include <vector>

#include "editorshared/qt/form_window.h"
#include "editorshared/session.h"
#include "windows/environ_model.h"
#include "windows/sub_forms.h"

namespace prefedit {

// The main preferences window; load() must be called before it is shown, as run does.
class EnvironWindow final : public editorshared::FormWindow {
 public:
  EnvironWindow(EnvironModel& model, const QFont& font);
  void load();

 protected:
  void show_fields() override;
  void show_states() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_menus(QMenuBar* bar);
  QGroupBox* frame(int index);
  void browse(int box);
  void open_options();
  void open_modem();
  void open_modem65();
  void fill_folder_box(QComboBox* box, const FolderBox& folders, const std::string& text);

  // Held by reference, so the model must outlive the window.
  EnvironModel& model_;
  std::vector<std::string> frame_captions_;
  // By index: 0 PC settings, 1 alarm button, 2 network, 3 the four interval rows, 4 the fifth
  // number box, 5 the hold labels, 6 retry, 7 the third check box.
  std::array<QGroupBox*, 8> frames_{};
  std::vector<QLabel*> labels_;
  QComboBox* pc_type_ = nullptr;
  std::array<QComboBox*, 2> folders_{};  // cmbSystem2, cmbSystem3
  std::array<QPushButton*, 2> drives_{};
  QLabel* network_name_ = nullptr;
  QPushButton* connection_ = nullptr;
  QPushButton* local_ = nullptr;
  QPushButton* modem_ = nullptr;
  QPushButton* alarm_ = nullptr;
  QPushButton* modem65_ = nullptr;
  std::array<QCheckBox*, 3> checks_{};
  // Boxes 0 to 3 sit in frames_[3], box 4 in frames_[4] and box 5 in frames_[5].
  std::array<QLineEdit*, 6> numbers_{};
  std::array<QComboBox*, 2> details_{};
  std::array<QLabel*, 2> holds_{};
  // Shows the program-folder row; load() sets it from the model, and a double-click on the
  // work-folder label sets it to true.
  bool program_row_ = false;
};

class OptionWindow final : public editorshared::FormWindow {
 public:
  OptionWindow(OptionModel& model, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  OptionModel& model_;
  // One box per option value; a user click stores 0 or 1, and any other stored value is shown
  // grey.
  std::array<QCheckBox*, 9> boxes_{};
};

class ModemWindow final : public editorshared::FormWindow {
 public:
  ModemWindow(ModemModel& model, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;
  ModemModel& model_;
  QLineEdit* event_ = nullptr;
  QComboBox* minutes_ = nullptr;
  QCheckBox* automatic_ = nullptr;
};

class Modem65Window final : public editorshared::FormWindow {
 public:
  Modem65Window(Modem65Model& model, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;
  Modem65Model& model_;
  std::array<QCheckBox*, 2> switches_{};
  QComboBox* letter_ = nullptr;
  // Bound in order to relay, event and register_ of the model.
  std::array<QLineEdit*, 3> boxes_{};
};

// The program after its start-up: the preferences window until it closes.
int run(editorshared::EditorSession& session);

}  // namespace prefedit
