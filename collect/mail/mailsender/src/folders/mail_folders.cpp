/*
 * Gives the paths of the queue and log folders and their subfolders. Every getter except
 * GetSendFolder goes through created, which finds the subfolder name case-insensitively and
 * ensures the folder exists. On failure it shows a box and returns the base path.
 */
#include "folders/mail_folders.h"

#include "platform/folders.h"

namespace mailsender {

namespace fs = std::filesystem;

MailFolders::MailFolders(std::string send, std::string log, MessageBoxes& boxes)
    : send_(std::move(send)), log_(std::move(log)), boxes_(boxes) {}

fs::path MailFolders::created(const fs::path& base, const char* leaf, const char* failure) const {
  // A null leaf means the base folder itself is the one to create, as for the log folder.
  const fs::path folder = leaf != nullptr ? platform::resolve_file_ci(base, leaf) : base;
  if (platform::ensure_dir(folder)) return folder;
  boxes_.show(failure);
  return base;
}

fs::path MailFolders::GetSendFolder() const { return send_; }

fs::path MailFolders::GetRetryFolder() const {
  return created(send_, kRetryFolder, "Creation of a directory went wrong.[Create Retry Folder]");
}

fs::path MailFolders::GetReceiveFolder() const {
  return created(send_, kReceiveFolder, "Creation of a directory went wrong.[Create Receive Folder]");
}

fs::path MailFolders::GetLogFolder() const {
  return created(log_, nullptr, "Creation of a directory went wrong.[Create Log Folder]");
}

fs::path MailFolders::GetSendLogFolder() const {
  // GetLogFolder runs first, so each call also ensures the log folder and may show that folder's
  // box as well as this one.
  return created(GetLogFolder(), kSendLogFolder,
                 "Creation of a directory went wrong.[Create Send Log Folder]");
}

fs::path MailFolders::GetReceiveLogFolder() const {
  return created(GetLogFolder(), kReceiveFolder,
                 "Creation of a directory went wrong.[Create Receive Log Folder]");
}

}  // namespace mailsender
