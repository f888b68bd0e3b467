/*
 * Loads the resource file kResourceFileName from a folder and hands out its strings by number,
 * with an empty string for any number the file lacks.
 */
#include "export/texts.h"

#include "plcresources/resource_module.h"

namespace csvexport {

Texts::Texts(std::shared_ptr<const plcresources::ResourceModule> module)
    : module_(std::move(module)) {}

std::unique_ptr<Texts> Texts::load(const std::filesystem::path& folder) {
  auto module = plcresources::ResourceModule::load(folder / kResourceFileName);
  if (!module) return nullptr;
  return std::make_unique<Texts>(std::move(module));
}

std::string Texts::get(int id) const {
  if (!module_) return {};
  return module_->string(id).value_or(std::string());
}

}  // namespace csvexport
