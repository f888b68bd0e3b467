// The command library's language resources as the build ships them: every
// text the library shows has a text of its own in each language's file.
// A text missing there falls back to the library's own Japanese, which an
// English run would then show in its windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command_texts.h"
#include "plcresources/resource_module.h"
#include "testsupport/child.h"

namespace {

// The library's resource files in the language folders beside the
// programs.
std::vector<std::filesystem::path> shipped_resources() {
  const std::filesystem::path programs =
      std::filesystem::path(testsupport::built_program("test_manager")).parent_path();
  std::vector<std::filesystem::path> files;
  for (const auto& folder : std::filesystem::directory_iterator(programs)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      if (name.starts_with(plccmd::kResourceBaseName) &&
          file.path().extension() == plcresources::kResourceFileExtension) {
        files.push_back(file.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool has_text(const std::optional<std::string>& text) { return text && !text->empty(); }

TEST(LanguageResources, EveryTextTheLibraryShowsHasATextInEachLanguage) {
  const std::vector<std::filesystem::path> files = shipped_resources();
  std::set<std::string> names;
  for (const auto& file : files) names.insert(file.filename().string());
  EXPECT_TRUE(names.contains("KELM_QorRtEng.res"));
  EXPECT_TRUE(names.contains("KELM_QorRtJpn.res"));
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const auto module = plcresources::ResourceModule::load(file);
    ASSERT_NE(module, nullptr);
    for (const int id : plccmd::own_string_ids()) {
      EXPECT_TRUE(has_text(module->string(id))) << "string " << id;
    }
    for (const auto& [dialog, control] : plccmd::own_control_keys()) {
      EXPECT_TRUE(has_text(module->control_text(dialog, control)))
          << "dialog " << dialog << ", control " << control;
    }
    for (const int dialog : plccmd::own_caption_dialogs()) {
      EXPECT_TRUE(has_text(module->dialog_caption(dialog))) << "caption of dialog " << dialog;
    }
  }
}

}  // namespace
