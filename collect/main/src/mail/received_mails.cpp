/*
 * Applies the event commands of received command mails and files the mails away, one pickup per
 * call. PickUpReceivedMails reads the send and log folders from the mail settings and checks that
 * the receive folder is the user's own and not writable by others. It lists the .mrv files in name
 * order and makes sure the log folder exists before any file is applied. Handle then applies each
 * file's lines through ParseReceivedMail and moves the file. A file that cannot be read or moved
 * goes to SetAside, and handled_ keeps files that could not even be renamed from being applied
 * twice. Each of the three report flags lets its problem show once until it clears.
 */
#include "mail/received_mails.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "mail/mail_messages.h"
#include "mailfiles/mail_settings.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "settings/station_files.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace fs = std::filesystem;

// The head ends at the first empty line, judged after a trailing CR is removed, so a mail without
// one yields nothing. A last line with no line end still counts.
std::vector<MailCommandLine> ParseReceivedMail(std::string_view bytes) {
  std::vector<MailCommandLine> out;
  bool in_body = false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!in_body) {
      in_body = line.empty();
      continue;
    }
    if (auto command = mailfiles::ParseEventCommandLine(line)) out.push_back({std::string(line), *command});
  }
  return out;
}

bool OwnPrivateFolder(const fs::path& folder) {
  struct stat info {};
  // lstat does not follow a link, so a link to a folder is not S_ISDIR and gives false.
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

fs::path folder_of(const std::string& value) { return fs::path(value) / kReceiveSubfolder; }

bool is_received_mail(const fs::path& file) {
  const std::string extension = file.extension().string();
  return platform::iequals(extension, kReceivedMailExtension);
}

}  // namespace

void ReceivedMails::Report(int number, const std::string& value) {
  std::string text = app_.Message(number);
  if (!value.empty()) text = with_text(text, value);
  SheetShowMessage(sheetlink::kShowTextOnly, text.c_str());
  app_.WriteMessageLog(place_text("App PickUpReceivedMails", number, text), logcode::kReceivedMail);
}

int ReceivedMails::PickUpReceivedMails() {
  const fs::path settings = platform::resolve_file_ci(app_.settings.work_folder, mailfiles::kMailSettingsFileName);
  const mailfiles::MailFolders folders = mailfiles::ReadMailFolders(settings);
  if (folders.send_folder.empty() || folders.log_folder.empty()) {
    // An empty folder would name the root of the file system.
    if (!folders_reported_) Report(msg::kNoMailFolders, {});
    folders_reported_ = true;
    return 0;
  }
  folders_reported_ = false;
  const fs::path receive = folder_of(folders.send_folder);
  std::error_code ec;
  // A missing receive folder, or an error while checking for it, means there is nothing to pick
  // up.
  if (!fs::exists(receive, ec)) return 0;
  // Whoever can put a file here can switch events.
  if (!OwnPrivateFolder(receive)) {
    if (!unsafe_reported_) Report(msg::kReceiveFolderUnsafe, receive.string());
    unsafe_reported_ = true;
    return 0;
  }
  unsafe_reported_ = false;
  std::vector<fs::path> files;
  // A listing error ends the loop, and only the files found so far are handled.
  for (fs::directory_iterator it(receive, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_received_mail(it->path())) files.push_back(it->path());
  }
  if (files.empty()) return 0;
  // Sorting makes the files apply in name order, whatever order the listing gave.
  std::sort(files.begin(), files.end());
  const fs::path log_folder = folder_of(folders.log_folder);
  // The log folder first, so that no mail is applied that cannot be moved.
  if (!fs::is_directory(log_folder, ec)) {
    fs::create_directories(log_folder, ec);
    if (ec) {
      if (!log_folder_reported_) {
        app_.environment().error_box("Creation of a directory went wrong.[Create Receive Log Folder]", kProgramName);
      }
      log_folder_reported_ = true;
      return -1;
    }
    // The new folder gets owner-only rights, replacing whatever it was created with.
    fs::permissions(log_folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  log_folder_reported_ = false;
  for (const fs::path& file : files) {
    if (!Handle(file, log_folder)) return -1;
  }
  return 0;
}

bool ReceivedMails::Handle(const fs::path& file, const fs::path& log_folder) {
  // A file that could neither be moved nor renamed stays in the folder; this check keeps its
  // commands from being applied again on each later pass.
  if (handled_.contains(file.string())) return true;
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return true;  // gone meanwhile
  std::optional<std::string> bytes;
  // Only a regular file owned by the effective user is read. A link, another user's file or a
  // failed read is set aside without being applied.
  if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) bytes = read_whole_file(file);
  if (!bytes) {
    SetAside(file);
    return true;
  }
  for (const MailCommandLine& line : ParseReceivedMail(*bytes)) {
    SheetSetEvent(static_cast<std::int16_t>(line.command.event), line.command.on ? 1 : 0);
    app_.WriteMessageLog("App PickUpReceivedMails[" + file.filename().string() + ":" + line.line + "]",
                         logcode::kMailCommand);
  }
  // The commands have already been applied here, so a file that cannot be moved is set aside
  // rather than left to be read again.
  if (!Move(file, log_folder)) SetAside(file);
  return true;
}

bool ReceivedMails::Move(const fs::path& file, const fs::path& log_folder) {
  const fs::path target = log_folder / file.filename();
  std::error_code ec;
  // Never over a record already kept there.
  if (fs::exists(target, ec) || ec) return false;
  fs::rename(file, target, ec);
  if (!ec) return true;
  // Another file system: copied, then removed.
  if (!fs::copy_file(file, target, fs::copy_options::none, ec)) return false;
  // When the source cannot be removed, the copy is removed again, so the mail is not kept twice;
  // false then sends the file to SetAside.
  if (!fs::remove(file, ec)) {
    fs::remove(target, ec);
    return false;
  }
  return true;
}

void ReceivedMails::SetAside(const fs::path& file) {
  fs::path aside = file;
  aside += kSetAsideExtension;
  std::error_code ec;
  // An existing .failed file is treated as a failed rename, so it is never overwritten.
  if (fs::exists(aside, ec)) ec = std::make_error_code(std::errc::file_exists);
  if (!ec) fs::rename(file, aside, ec);
  // When the rename fails, the file stays where it is and is recorded in handled_, and the report
  // names the original file.
  if (ec) {
    handled_.insert(file.string());
    aside = file;
  }
  Report(msg::kReceivedMailSetAside, aside.string());
}

}  // namespace tavro
