/*
 * Gives the mail programs their texts from a resource module. load picks the file of the run's
 * language in the folder, else the English one. The getters turn a missing entry into an empty
 * string or the caller's fallback.
 */
#include "mailui/mail_texts.h"

#include "plcresources/resource_module.h"
#include "platform/folders.h"

namespace mailui {

std::optional<MailTexts> MailTexts::load(const std::filesystem::path& folder, int language) {
  const char* wanted = language == 0 ? kResourceJapanese : kResourceEnglish;
  // For English, both tries name the same file.
  for (const char* name : {wanted, kResourceEnglish}) {
    if (auto module = plcresources::ResourceModule::load(platform::resolve_file_ci(folder, name))) {
      return MailTexts(std::move(module));
    }
  }
  return std::nullopt;
}

MailTexts::MailTexts(std::shared_ptr<const plcresources::ResourceModule> module) : module_(std::move(module)) {}

std::string MailTexts::text(int id) const { return module_->string(id).value_or(std::string()); }

std::string MailTexts::format(int id, std::string_view first, std::string_view second) const {
  const std::string pattern = text(id);
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // For example, "%1 of %2%" with "3" and "7" gives "3 of 7%". Any other % is copied as it
    // stands, and inserted text is not scanned again.
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
      out += pattern[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string MailTexts::control(int dialog, int control, std::string_view fallback) const {
  return module_->control_text(dialog, control).value_or(std::string(fallback));
}

std::string MailTexts::caption(int dialog) const { return module_->dialog_caption(dialog).value_or(std::string()); }

const std::filesystem::path& MailTexts::file() const { return module_->path(); }

}  // namespace mailui
