// Records of the mail manager in the log folder: the transcript of the
// mail being sent (Send/TmpRecord.tlg), which becomes the record of a sent
// mail under its send-mail file's name, and the handled received mails
// (Receive/*.mrv). Records older than RECORDSAVE days are deleted, with the
// attachments a sent mail's record lists that lie in the log folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/services.h"
#include "folders/mail_folders.h"

namespace mailsender {

inline constexpr const char* kTranscriptName = "TmpRecord.tlg";

// Deletes the records last written before `now` less `record_days` days
// (every one when it is 0).
void CleanUpRecords(const MailFolders& folders, int record_days, TimePoint now);

// The transcript of one mail: what was sent, as the user reads it.
class Transcript {
 public:
  // Creates `file` anew.
  bool open(const std::filesystem::path& file);
  void write(std::string_view text);
  // True once a write failed.
  bool failed() const { return failed_; }
  void close();

 private:
  std::ofstream out_;
  bool failed_ = false;
};

}  // namespace mailsender
