// The files of the mail queue: finding the send-mail files, reading one,
// moving a failed one to Retry/ under a free name, and sweeping the
// temporary files of queue writers that died.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mailfiles/send_mail_file.h"
#include "platform/result.h"

namespace mailsender {

// The send-mail files (*.msd) of `folder`, by name (and so by the time
// they were queued).
std::vector<std::filesystem::path> QueuedFiles(const std::filesystem::path& folder);

struct QueuedMail {
  mailfiles::SendMail mail;
  std::string digest;  // SHA-256 of the file's bytes, in hexadecimal
};

// The mail in a send-mail file; the error says why it cannot be taken (a
// file larger than mailfiles::kSendMailFileMax among the reasons).
platform::Result<QueuedMail> ReadSendMailFile(const std::filesystem::path& file);

// Moves `file` into `folder` under its own name, or, when that is taken,
// under the first free name of the same form; never over another file.
// Gives the new path.
platform::Result<std::filesystem::path> MoveToFreeName(const std::filesystem::path& file,
                                                       const std::filesystem::path& folder);

// Gives `file` the name `target` unless a file of that name exists.
bool MoveWithoutReplacing(const std::filesystem::path& file, const std::filesystem::path& target);

// Removes the temporary files ("Send<stamp>.<process id>.<n>.tmp") that queue
// writers left when they died; those of running writers stay.
int RemoveDeadWritersFiles(const std::filesystem::path& folder);

}  // namespace mailsender
