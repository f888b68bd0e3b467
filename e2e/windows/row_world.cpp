/*
 * Sets up and tears down the surroundings a window row runs in. RowWorld's constructor installs
 * the programs privately with the row's settings, points COM1 to COM15 at a path that does not
 * exist, then backs COM1 and COM2 with pseudo-terminals. start_simulator later points COM1 at the
 * simulator. start_task shares one liveness token across all tasks and keeps each record in a list
 * that the destructor closes. UserLanguage sets the toolkit's locale for the row and resets it to
 * C when it goes.
 */
#include "row_world.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "plclink/task_lifecycle.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/environment.h"

namespace windows_test {

namespace {

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb"; an existing CR LF gains a second CR.
std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

RowWorld::RowWorld(std::string_view settings) {
  install_ = testsupport::make_temp_dir("install");
  e2e::install_privately(install_, with_crlf(settings));
  // Ports that get no pseudo-terminal below, including one whose open failed, keep this dead path.
  for (int com = 1; com <= 15; ++com) e2e::point_com_port(com, "/nonexistent/plcsuite-tty");
  for (int com : {1, 2}) {
    auto terminal = platform::PseudoTerminal::open();
    EXPECT_TRUE(terminal.ok());
    if (!terminal.ok()) continue;
    e2e::point_com_port(com, terminal.value().slave_path());
    ports_[com] = std::move(terminal.value());
  }
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
}

// Records whose task number is zero are skipped.
RowWorld::~RowWorld() {
  for (plclink::OpenRecord& task : tasks_) {
    if (task.task_number != 0) QorClose(&task);
  }
}

plclink::OpenRecord& RowWorld::start_task(const char* program_key, std::int16_t language) {
  // The token is made once for all tasks; if it fails, tasks start with window id 0.
  if (!window_) {
    auto token = platform::LivenessToken::create();
    EXPECT_TRUE(token.ok());
    if (token.ok()) window_ = std::move(token.value());
  }
  plclink::OpenRecord& task = tasks_.emplace_back(record(program_key, language));
  std::snprintf(task.task_name, sizeof task.task_name, "%s", program_key);
  EXPECT_EQ(QorStart(window_ ? window_->id() : 0, &task), 0) << program_key;
  return task;
}

plcsim::Simulator& RowWorld::start_simulator(bool modem) {
  plcsim::SimulatorOptions options;
  options.pty = true;
  options.modem = modem;
  simulator_ = std::make_unique<plcsim::Simulator>(options);
  EXPECT_TRUE(simulator_->start().ok());
  e2e::point_com_port(1, simulator_->pty_path());
  return *simulator_;
}

// Language and tool code are set before QorFileOpen and again after it, so the returned record
// carries the caller's values whatever the open wrote.
plclink::OpenRecord RowWorld::record(const char* program_key, std::int16_t language, std::int16_t tool_code) const {
  plclink::OpenRecord record{};
  record.language = language;
  record.tool_code = tool_code;
  EXPECT_EQ(QorFileOpen(&record, program_key), 0) << program_key;
  record.language = language;
  record.tool_code = tool_code;
  return record;
}

namespace {

// A desktop's names of the toolkit's standard buttons: the toolkit's own
// Japanese translation of them, and nothing else of it.
class DesktopButtonNames final : public QTranslator {
 public:
  // An empty result counts as untranslated, so any text outside QPlatformTheme is left as it was.
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    if (std::strcmp(context, "QPlatformTheme") != 0) return {};
    return QTranslator::translate(context, source, disambiguation, n);
  }
};

}  // namespace

UserLanguage::UserLanguage(Language language) {
  QLocale::setDefault(QLocale(language == Language::japanese ? QLocale::Japanese : QLocale::English));
  if (language != Language::japanese) return;
  auto names = std::make_unique<DesktopButtonNames>();
  const bool loaded = names->load(QLocale(QLocale::Japanese), "qtbase", "_",
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  EXPECT_TRUE(loaded) << "the toolkit's Japanese translations are not installed";
  // The translator is kept only if it both loads and installs; otherwise it is destroyed here and
  // the destructor removes nothing.
  if (loaded && QCoreApplication::installTranslator(names.get())) buttons_ = std::move(names);
}

UserLanguage::~UserLanguage() {
  if (buttons_) QCoreApplication::removeTranslator(buttons_.get());
  QLocale::setDefault(QLocale::c());
}

Language other_than(Language language) {
  return language == Language::japanese ? Language::english : Language::japanese;
}

WorkWorld::WorkWorld() {
  layout_.program_folder = world_.install();
  layout_.work_folder = testsupport::make_temp_dir("work");
  EXPECT_EQ(mkwork::write_all(layout_), "");
}

}  // namespace windows_test
