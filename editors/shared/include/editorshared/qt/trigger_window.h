// The trigger-and-notification input window of the file-trigger and macro
// editors (FileTriggerIn, MacroIn): one entry a page.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "editorshared/qt/input_window.h"
#include "editorshared/trigger_form.h"

namespace editorshared {

struct TriggerWindowTexts {
  QString name;              // object name ("FileTriggerIn")
  std::string detail_label;  // lblList(7) (UTF-8)
  std::size_t detail_chars = 40;
};

class TriggerInWindow final : public InputWindow {
 public:
  TriggerInWindow(TriggerPage& page, const TriggerWindowTexts& texts, const QFont& font,
                  QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_fields() override;
  void show_states() override;

  TriggerPage& page_;
  QLineEdit* station_ = nullptr;
  QPushButton* picker_ = nullptr;
  QComboBox* trigger_device_ = nullptr;
  QLineEdit* trigger_number_ = nullptr;
  QCheckBox* contact_on_ = nullptr;
  QComboBox* contact_station_ = nullptr;
  QComboBox* contact_device_ = nullptr;
  QLineEdit* contact_number_ = nullptr;
  QCheckBox* event_on_ = nullptr;
  QLineEdit* event_number_ = nullptr;
  QLineEdit* detail_ = nullptr;
  std::vector<QLabel*> labels_;
};

}  // namespace editorshared

#include <memory>

#include "editorshared/qt/list_window.h"

namespace editorshared {

// What tells one trigger-and-notification editor from the other.
struct TriggerEditorTexts {
  ListWindowTexts list;
  TriggerWindowTexts page;
  std::string device_section;      // of W_vDevInfo.ini, the notify contacts
  std::size_t no_device_info = 3;  // Exclamation: the section lists none
};

// The list window over the editor's file and its input window. The notify
// contacts' devices are filled when the list window starts; without them
// the list says so in red, keeps its save, and no page opens.
class TriggerEditor {
 public:
  TriggerEditor(EditorSession& session, const TriggerCodec& codec, ListSetup setup,
                TriggerEditorTexts texts, FileGuard* guard = nullptr);
  ~TriggerEditor();

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version).
  bool open();

  ListWindow& window() { return *window_; }
  ListModel& list() { return list_; }

 private:
  bool devices_known();
  void open_page(std::size_t line);

  const TriggerCodec& codec_;
  TriggerEditorTexts texts_;
  ListModel list_;
  std::vector<ContactDevice> devices_;
  std::unique_ptr<ListWindow> window_;
};

}  // namespace editorshared
