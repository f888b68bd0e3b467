// SoundIn: the input window of soundevents.
#pragma once

#include <QComboBox>

#include "editorshared/qt/input_window.h"
#include "windows/sound_page.h"

namespace soundevents {

// SoundIn's widgets over a SoundPage: the page keeps the values, and this class only shows them
// and passes edits on.
class SoundInWindow final : public editorshared::InputWindow {
 public:
  SoundInWindow(SoundPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;

  // The page must outlive the window; open_page builds the page first in the same scope.
  SoundPage& page_;
  // Filled by the constructor; device_ is parented to the window.
  QComboBox* device_ = nullptr;
  QLineEdit* device_number_ = nullptr;
  QLineEdit* station_ = nullptr;
  QPushButton* picker_ = nullptr;
  QLineEdit* path_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QLabel* station_label_ = nullptr;
};

}  // namespace soundevents
