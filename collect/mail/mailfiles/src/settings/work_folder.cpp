/*
 * Finds the work folder in the location profile. The Japanese section is tried before the location
 * section, and the first non-empty value of the work folder key wins. nullopt means neither
 * section holds one.
 */
#include "mailfiles/work_folder.h"

#include "commonlib/location_ini.h"
#include "platform/profile.h"

namespace mailfiles {
namespace {

constexpr const char* kJapaneseSection = "TAVRO Japanese";
constexpr std::size_t kWorkFolderChars = 259;  // a buffer of 260

}  // namespace

std::optional<std::string> GetWorkFolder() {
  const auto ini = platform::profile::Snapshot::load(commonlib::location_ini_path());
  for (const char* section : {kJapaneseSection, commonlib::kLocationSection}) {
    std::string folder = ini.get_string(section, commonlib::kWorkFolderKey, "", kWorkFolderChars);
    if (!folder.empty()) return folder;
  }
  return std::nullopt;
}

}  // namespace mailfiles
