/*
 * Turns a MailJob into a ComposedMail: the recipients from To, Cc and Bcc, the body as CR LF
 * lines, a boundary only when there are attachments, and a head from CreateSendHead. With pack
 * set, all attachments go into one archive named kPackedName, in a fresh owner-only folder. The
 * PrivateFolder holding it removes that folder when the mail is destroyed. Otherwise each file is
 * listed under its own name. MailProblem checks a job apart from composing.
 */
#include "compose/composer.h"

#include <random>
#include <system_error>

#include "lha/archive_writer.h"
#include "mailfiles/logged_attachments.h"
#include "platform/folders.h"

namespace mailsender {
namespace {

namespace fs = std::filesystem;

// A new folder of our own under `root`, readable by us alone.
platform::Result<fs::path> make_private_folder(const fs::path& root) {
  // Up to 16 names are tried, each made from two random_device numbers; a name that already exists
  // is skipped.
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path folder = root / ("mailsender-" + std::to_string(random()) + std::to_string(random()));
    std::error_code ec;
    if (fs::exists(folder, ec)) continue;
    if (auto made = platform::ensure_dir(root); !made) return made.error();
    // create_directory is false when the name appeared since the check, so the loop tries another.
    // After 16 failures the error names the root.
    if (fs::create_directory(folder, ec) && !ec) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return folder;
    }
  }
  return platform::make_error("cannot make a private folder in " + root.string());
}

// The part after the last "/" or "\": "C:\a\b.txt" gives "b.txt", and "x/" gives "".
std::string file_name_of(std::string_view path) {
  std::string name(path);
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  return name;
}

}  // namespace

// The fields are checked in this order, and the first bad one is named, as in "Subject: " and then
// the problem. A recipient is checked for only once all fields pass.
std::optional<std::string> MailProblem(const MailJob& job) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"To", &job.to},           {"Cc", &job.cc},
      {"Bcc", &job.bcc},         {"Subject", &job.subject},
      {"MYNAME", &job.sender_name}, {"MYMAIL", &job.sender_address}};
  for (const auto& [name, value] : fields) {
    if (auto problem = ControlByteProblem(*value)) return std::string(name) + ": " + *problem;
  }
  if (Recipients(job).empty()) return std::string("the mail has no recipient");
  return std::nullopt;
}

std::vector<std::string> Recipients(const MailJob& job) {
  std::vector<std::string> all;
  for (const std::string* list : {&job.to, &job.cc, &job.bcc}) {
    for (std::string& address : SplitAddresses(*list, true)) all.push_back(std::move(address));
  }
  return all;
}

// The folder this held moves into old, whose destructor removes it only after other's path is
// taken. The self check keeps a folder from being removed by assigning it to itself.
PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
  if (this != &other) {
    PrivateFolder old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

PrivateFolder::~PrivateFolder() {
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
}

platform::Result<ComposedMail> ComposeMail(const MailJob& job, const ComposeOptions& options) {
  ComposedMail mail;
  mail.recipients = Recipients(job);
  mail.body = NormaliseLineEnds(job.body);
  mail.body_base64 = NeedsBase64Body(mail.body);
  const std::vector<std::string> paths = mailfiles::AttachmentPaths(job.attachments);
  if (!paths.empty()) {
    mail.boundary = MakeBoundary();
    if (options.pack) {
      auto folder = make_private_folder(options.temp_root);
      if (!folder) return folder.error();
      mail.private_folder = PrivateFolder(*folder);
      std::vector<fs::path> sources(paths.begin(), paths.end());
      // The archive is the only attachment, and its notice names the archive's path rather than
      // the files packed into it.
      const fs::path archive = mail.private_folder.path() / kPackedName;
      auto packed = lha::write_archive(archive, sources);
      if (!packed) return platform::make_error("the attachments cannot be packed: " + packed.error().message);
      mail.attachments.push_back({archive, kPackedName, options.notice(archive.string())});
    } else {
      for (const std::string& path : paths) {
        mail.attachments.push_back({path, file_name_of(path), options.notice(path)});
      }
    }
  }
  HeadOptions head;
  head.date = options.date;
  // A given Message-ID is kept as it is; only an empty one gets a fresh one made from the host.
  head.message_id = options.message_id.empty() ? MakeMessageId(options.host) : options.message_id;
  head.x_mailer = options.x_mailer;
  head.boundary = mail.boundary;
  head.body_base64 = mail.body_base64;
  mail.head = CreateSendHead(job, head);
  // The PrivateFolder moves with the mail, so the archive lives as long as the ComposedMail.
  return platform::Result<ComposedMail>(std::move(mail));
}

}  // namespace mailsender
