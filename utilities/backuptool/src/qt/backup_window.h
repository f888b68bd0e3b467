// The window `Backup`: the folder tree and the file list of the shown
// folder through the filter, the entry list of the files to back up, and
// OK, which packs them into PCBackup.exe of the work folder.
#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>

#include "backup_texts.h"
#include "entry_list.h"
#include "editorshared/session.h"

class QComboBox;
class QFileSystemModel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace backuptool {

class BackupWindow : public QWidget {
 public:
  // `work_folder` receives every backup file; the lists start there when
  // it holds a file, else in the current folder. `extractor` is the
  // program put in front of the archive.
  BackupWindow(editorshared::EditorSession& session, std::filesystem::path work_folder,
               std::filesystem::path extractor);
  ~BackupWindow() override;

  const BackupLists& lists() const { return *lists_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void show_lists();
  void apply_filter();
  void entry_command(int index);
  void pack();

  editorshared::EditorSession& session_;
  std::filesystem::path work_folder_;
  std::filesystem::path extractor_;
  WindowTexts texts_;
  std::unique_ptr<BackupLists> lists_;
  QFileSystemModel* folders_ = nullptr;
  QTreeView* folder_tree_ = nullptr;
  QListWidget* file_list_ = nullptr;
  QComboBox* filter_ = nullptr;
  QListWidget* entry_list_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The window over the work folder of the location INI, shown until it
// closes: the program's run.
int run(editorshared::EditorSession& session);

}  // namespace backuptool
