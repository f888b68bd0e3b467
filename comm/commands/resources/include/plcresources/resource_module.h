// A language resource file: the strings and dialog texts of one program in
// one language, kept as data (an INI-style text file in CP932), never as
// loaded code. Layout:
//   [String]          <id>=<text>
//   [Dialog <id>]     Caption=<text>, and <control id>=<text>
// The resources a program takes its texts from are its "current" module,
// which CResDll sets when it loads one.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace plcresources {

inline constexpr const char* kResourceFileExtension = ".res";

class ResourceModule {
 public:
  // nullptr when the file is missing or cannot be read.
  static std::shared_ptr<const ResourceModule> load(const std::filesystem::path& file);

  const std::filesystem::path& path() const { return path_; }
  std::optional<std::string> string(int id) const;
  std::optional<std::string> dialog_caption(int dialog_id) const;
  std::optional<std::string> control_text(int dialog_id, int control_id) const;

 private:
  explicit ResourceModule(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
  std::map<int, std::string> strings_;
  std::map<int, std::string> captions_;
  std::map<std::pair<int, int>, std::string> controls_;
};

// The resources this program (or library) takes its texts from; nullptr
// until one has been loaded. Kept when the loader that set it is freed.
std::shared_ptr<const ResourceModule> current_resources();
void set_current_resources(std::shared_ptr<const ResourceModule> module);

// String `id` of the current resources; `fallback` when there are none or
// the string is missing.
std::string load_string(int id, std::string_view fallback = {});

}  // namespace plcresources
