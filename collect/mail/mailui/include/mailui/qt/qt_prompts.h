// Message boxes and file choosers for the mail settings programs.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "mailui/prompts.h"

namespace plcresources {
class LockWaitWindows;
}

namespace mailui {

// While the prompts live, a settings file's lock that another program
// holds is waited for off their thread: the windows keep painting and a
// small window in the run's language offers Cancel.
class QtPrompts final : public Prompts {
 public:
  // `caption`: the boxes' title, in the Japanese code page.
  QtPrompts(QWidget* owner, std::string_view caption);
  ~QtPrompts() override;
  QtPrompts(const QtPrompts&) = delete;
  QtPrompts& operator=(const QtPrompts&) = delete;
  void set_owner(QWidget* owner) { owner_ = owner; }
  void set_caption(std::string_view caption);
  // The run's language (0 Japanese, 1 English): the boxes' answers and
  // the toolkit's choosers speak it. Until it is set, the language the
  // program gave the toolkit, English when it gave none (never the
  // desktop's).
  void set_language(int language);

  void notice(std::string_view text, bool stop) override;
  Answer ask(std::string_view text, bool with_cancel) override;
  bool confirm(std::string_view text) override;
  std::optional<std::string> choose_folder(std::string_view title, std::string_view start) override;
  std::vector<std::string> choose_files(std::string_view title) override;

 private:
  int language() const;

  QWidget* owner_;
  QString caption_;
  std::optional<int> language_;
  std::unique_ptr<plcresources::LockWaitWindows> lock_waits_;
};

}  // namespace mailui
