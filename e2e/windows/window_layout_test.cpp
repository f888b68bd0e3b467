// Every window of the table, in Japanese and in English, on a 1024x768
// screen: shown through its entry point, checked against the rules (and
// again after what grows it), closed by its close button. A failure names
// the window, the state and the rule; the pictures of every check lie in
// the pictures folder (PLCSUITE_WINDOW_PICTURES, else the build's
// "window-pictures").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "window_table.h"

namespace {

using windows_test::Language;
using windows_test::WindowRow;

struct LanguageRun {
  const WindowRow* row;
  Language language;
};

void PrintTo(const LanguageRun& run, std::ostream* out) {
  *out << run.row->name << (run.language == Language::japanese ? " in Japanese" : " in English");
}

std::vector<LanguageRun> all_runs() {
  std::vector<LanguageRun> runs;
  for (const WindowRow& row : windows_test::window_rows()) {
    runs.push_back({&row, Language::japanese});
    runs.push_back({&row, Language::english});
  }
  return runs;
}

std::string test_name(const ::testing::TestParamInfo<LanguageRun>& info) {
  std::string name = info.param.row->name + (info.param.language == Language::japanese ? " ja" : " en");
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::filesystem::path pictures_folder() {
  if (const char* folder = std::getenv("PLCSUITE_WINDOW_PICTURES")) return folder;
  return WINDOW_PICTURES_DIR;
}

class WindowLayout : public ::testing::TestWithParam<LanguageRun> {};

TEST_P(WindowLayout, KeepsTheRules) {
  const LanguageRun& run = GetParam();
  windows_test::WindowProbe probe(run.row->name, run.language, pictures_folder());
  run.row->open(probe);
  windows_test::WindowProbe::settle();
  EXPECT_EQ(probe.windows_missing(), 0) << "a window of the row never showed";
  EXPECT_GT(probe.windows_checked(), 0);
  for (const std::string& finding : probe.findings()) ADD_FAILURE() << finding;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowLayout, ::testing::ValuesIn(all_runs()), test_name);

}  // namespace
