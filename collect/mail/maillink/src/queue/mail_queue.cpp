#include "queue/mail_queue.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mailfiles/mail_settings.h"
#include "maillink/maillink.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "ui/show_message.h"

namespace maillink {
namespace {

namespace fs = std::filesystem;

constexpr int kSerialsPerSecond = 200;
constexpr const char* kRetryFolder = "Retry";  // of the queue folder: failed mail
constexpr const char* kSentFolder = "Send";    // of the log folder: sent mail
constexpr const char* kNamePrefix = "Send";
constexpr const char* kFolderFailedText = "Creation of a directory went wrong.[Create File Name]";

std::atomic<void (*)()> g_mid_write_hook{nullptr};

// "Send<stamp><nnn>.msd"
std::string file_name(std::string_view stamp, int serial) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", serial);
  return kNamePrefix + std::string(stamp) + number + ".msd";
}

bool name_exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file, ec));
}

// A folder text of the settings, refused when empty: an empty folder would
// put the mail wherever the program happens to run.
bool folder_is_set(const std::string& folder, const char* key) {
  if (!folder.empty()) return true;
  show_message(std::string(key) + " is not set in " + mailfiles::kMailSettingsFileName +
               ".[Create File Name]");
  return false;
}

}  // namespace

std::string time_stamp_now() {
  const platform::LocalTime t = platform::local_time();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

int queue_mail(const mailfiles::SendMail& mail, std::string_view stamp) {
  const auto settings_file = mailfiles::MailSettingsFile();
  if (!settings_file) {
    show_message("The work folder is not set.[Create File Name]");
    return kMailNoFolder;
  }
  const mailfiles::MailFolders folders = mailfiles::ReadMailFolders(*settings_file);
  if (!folder_is_set(folders.send_folder, "SENDFOLDER") ||
      !folder_is_set(folders.log_folder, "LOGFOLDER")) {
    return kMailNoFolder;
  }
  const fs::path queue(folders.send_folder);
  const fs::path log(folders.log_folder);
  for (const fs::path& folder : {queue, log}) {
    if (!platform::ensure_dir(folder)) {
      show_message(kFolderFailedText);
      return kMailFolderFailed;
    }
  }

  const auto bytes = mailfiles::encode_send_mail_file(mail);
  if (!bytes) return kMailWriteFailed;
  auto pending = platform::atomic_file::PendingFile::create(queue, kNamePrefix + std::string(stamp));
  if (!pending) return kMailWriteFailed;
  const std::string_view image(*bytes);
  const std::size_t head = sizeof(mailfiles::SendMailHeader);
  if (!pending->write(image.substr(0, head))) return kMailWriteFailed;
  if (auto hook = g_mid_write_hook.load()) hook();
  if (!pending->write(image.substr(head))) return kMailWriteFailed;

  // The mail manager keeps failed mail in Retry/ of the queue folder and
  // the records of sent mail in Send/ of the log folder under the same
  // names: a new name repeats none of them. The rename itself never
  // replaces a file, so two writers of one second take two names.
  const fs::path retry = platform::resolve_file_ci(queue, kRetryFolder);
  const fs::path sent = platform::resolve_file_ci(log, kSentFolder);
  for (int serial = 1; serial <= kSerialsPerSecond; ++serial) {
    const std::string name = file_name(stamp, serial);
    if (name_exists(queue / name) || name_exists(retry / name) || name_exists(sent / name)) {
      continue;
    }
    auto published = pending->publish(name);
    if (!published) return kMailWriteFailed;
    if (*published) return kMailQueued;
  }
  return kMailNoFreeName;
}

namespace testing {
void set_mid_write_hook(void (*hook)()) { g_mid_write_hook.store(hook); }
}  // namespace testing

}  // namespace maillink
