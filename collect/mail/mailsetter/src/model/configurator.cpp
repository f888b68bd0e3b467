/*
 * Holds the settings dialog's values apart from its widgets and turns them into mail settings. The
 * constructor copies the loaded settings into the form as text and flags. accept() checks the form
 * in the dialog's order and replaces settings_ only when every check passes, so a failure leaves
 * settings() as before. Folder checks append the separator to the form's boxes and may create
 * folders before later checks run. delete_retry_mails() works from the send-folder box as
 * currently typed.
 */
#include "model/configurator.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include "mailfiles/logged_attachments.h"
#include "mailfiles/send_mail_file.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace mailsetter {
namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = '/';

// An empty text becomes a lone "/".
void end_with_separator(std::string& folder) {
  if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
}

bool is_send_mail_file(const fs::directory_entry& entry) {
  std::error_code ec;
  // The extension is compared without regard to case, so .MSD counts too.
  return entry.is_regular_file(ec) && platform::iequals(entry.path().extension().string(), ".msd");
}

std::vector<fs::path> retry_mails(const fs::path& folder) {
  std::vector<fs::path> mails;
  std::error_code ec;
  // Any directory error ends the walk with the files found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_send_mail_file(*it)) mails.push_back(it->path());
  }
  std::sort(mails.begin(), mails.end());
  return mails;
}

}  // namespace

// Only blanks and tabs are skipped. The value is capped at 2^32 while reading so it cannot
// overflow, then clamped to the int range: " -12abc" gives -12, "99999999999" gives INT32_MAX,
// "x5" gives 0.
int leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

ConfiguratorModel::ConfiguratorModel(mailfiles::MailSettings settings, std::vector<std::string> dial_up_entries,
                                     SetterTexts texts)
    : settings_(std::move(settings)), entries_(std::move(dial_up_entries)), texts_(std::move(texts)) {
  form_.smtp = settings_.smtp;
  form_.sender_address = settings_.my_mail;
  form_.sender_name = settings_.my_name;
  form_.connect = settings_.connect != 0;
  for (const std::string& entry : entries_) {
    // The stored entry is matched without regard to case and shown as spelled in the list; with no
    // match the box stays empty.
    if (platform::iequals(entry, settings_.dialup)) form_.dial_up = entry;
  }
  form_.pass_minutes = std::to_string(settings_.comm_time);
  form_.send_folder = settings_.send_folder;
  form_.log_folder = settings_.log_folder;
  form_.compress = settings_.compress != 0;
  form_.pop3 = settings_.pop3;
  form_.account = settings_.account;
  // The password is cut to kPasswordMaxChars characters of the Japanese code page.
  form_.password = std::string(platform::cut_cp932(settings_.password, kPasswordMaxChars));
  form_.receive = settings_.new_message;
  form_.retry = settings_.retry;
  form_.record_days = std::to_string(settings_.record_save);
  form_.pop_before_smtp = settings_.smtp_security;
}

bool ConfiguratorModel::check_folder(std::string& folder, bool ask, mailui::Prompts& prompts) {
  // An empty box would become the root folder once it gains its
  // separator, and the sub-folders would be made there.
  if (folder.find_first_not_of(" \t") == std::string::npos) {
    prompts.notice(texts_.text(kTextNoFolder));
    return false;
  }
  // This changes the box itself, so the form keeps the separator even when a later check fails.
  end_with_separator(folder);
  // The mail manager is started from other folders than this program:
  // only a full path names the same folder for both.
  if (folder.front() != kSeparator) {
    prompts.notice(texts_.format(kTextNotAbsolute, folder));
    return false;
  }
  std::error_code ec;
  // An existing folder passes with no prompt and no change.
  if (fs::is_directory(folder, ec)) return true;
  if (ask && prompts.ask(texts_.format(kTextCreateFolder, folder)) != mailui::Answer::yes) return false;
  // One level only: a mistyped parent is not made on the way.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    prompts.notice(kCannotCreateFolderText);
    return false;
  }
  return true;
}

bool ConfiguratorModel::check_folder_tree(std::string& folder, const char* first, const char* second,
                                          mailui::Prompts& prompts) {
  // Only the top folder is asked about; once it exists its sub-folders are made without asking,
  // e.g. "/mail" checks "/mail/", "/mail/Retry/", then "/mail/Receive/".
  if (!check_folder(folder, true, prompts)) return false;
  std::string sub = folder + first;
  if (!check_folder(sub, false, prompts)) return false;
  sub = folder + second;
  return check_folder(sub, false, prompts);
}

ConfiguratorModel::Outcome ConfiguratorModel::accept(mailui::Prompts& prompts) {
  // Works on a copy, so settings_ changes only at the end.
  mailfiles::MailSettings next = settings_;
  next.smtp = form_.smtp;
  next.my_mail = form_.sender_address;
  next.my_name = form_.sender_name;

  // Trailing text is ignored, so "10 min" counts as 10.
  const int minutes = leading_number(form_.pass_minutes);
  if (minutes < mailfiles::kCommTimeMin || minutes > mailfiles::kCommTimeMax) {
    prompts.notice(texts_.text(kTextPassRange));
    return {false, kIdPassMinutes};
  }
  next.comm_time = minutes;

  next.connect = form_.connect ? 1 : 0;
  // With connect off, the earlier dial-up entry stays in the settings.
  if (form_.connect) next.dialup = form_.dial_up;

  // The folders are checked before the record days, so they may already exist when the days are
  // then refused.
  if (!check_folder_tree(form_.send_folder, "Retry", "Receive", prompts)) return {false, kIdSendFolder};
  next.send_folder = form_.send_folder;
  if (!check_folder_tree(form_.log_folder, "Send", "Receive", prompts)) return {false, kIdLogFolder};
  next.log_folder = form_.log_folder;

  next.compress = form_.compress ? 1 : 0;
  next.pop3 = form_.pop3;
  next.account = form_.account;
  next.password = std::string(platform::cut_cp932(form_.password, kPasswordMaxChars));
  next.new_message = form_.receive;
  next.retry = form_.retry;

  const int days = leading_number(form_.record_days);
  if (days < mailfiles::kRecordSaveMin || days > mailfiles::kRecordSaveMax) {
    prompts.notice(texts_.text(kTextRecordRange));
    return {false, kIdRecordDays};
  }
  next.record_save = days;
  next.smtp_security = form_.pop_before_smtp;
  settings_ = std::move(next);
  return {true, 0};
}

void ConfiguratorModel::browse(int control, mailui::Prompts& prompts) {
  // Any control other than the log button fills the send-folder box.
  std::string& box = control == kIdBrowseLog ? form_.log_folder : form_.send_folder;
  auto chosen = prompts.choose_folder(texts_.text(kTextFolderTitle), box);
  // Cancelling or choosing nothing leaves the box as it was.
  if (!chosen || chosen->empty()) return;
  end_with_separator(*chosen);
  box = std::move(*chosen);
}

int ConfiguratorModel::delete_retry_mails(mailui::Prompts& prompts) {
  std::string queue = form_.send_folder;
  end_with_separator(queue);
  const fs::path retry = fs::path(queue) / "Retry";
  std::error_code ec;
  // A missing Retry folder counts as holding no mails.
  const std::vector<fs::path> mails = fs::is_directory(retry, ec) ? retry_mails(retry) : std::vector<fs::path>();
  if (mails.empty()) {
    prompts.notice(texts_.text(kTextNoRetryMail));
    return 0;
  }
  if (!prompts.confirm(texts_.format(kTextDeleteRetry, std::to_string(mails.size())))) return 0;

  int deleted = 0;
  for (const fs::path& file : mails) {
    // A mail that cannot be read has no attachments to take along.
    if (auto bytes = platform::atomic_file::read(file); bytes && *bytes) {
      // Attachments go first, and a failure there does not keep the mail itself from being
      // deleted.
      if (auto mail = mailfiles::decode_send_mail_file(**bytes)) {
        (void)mailfiles::DeleteLoggedAttachments(*mail, form_.log_folder);
      }
    }
    // A file already gone returns false with no error and is still counted; a real error stops the
    // loop after its notice, and the count so far is returned.
    if (!fs::remove(file, ec) && ec) {
      prompts.notice(texts_.format(kTextDeleteFailed, file.string(), ec.message()), true);
      break;
    }
    ++deleted;
  }
  return deleted;
}

}  // namespace mailsetter
