// Attachment files that lie in the log folder belong to the mail manager's
// records: they go with their mail once it is gone. Nothing outside the
// log folder is ever deleted, whatever a list says.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mailfiles/export.h"
#include "mailfiles/send_mail_file.h"

namespace mailfiles {

// The paths of an attachment list: cut at ';', blanks trimmed from each
// piece, empty pieces left out.
MAILFILES_CXX_API std::vector<std::string> AttachmentPaths(std::string_view list);

// Deletes each listed file whose real path (links resolved) lies inside the
// real `log_folder`; an empty or missing log folder deletes nothing, and a
// relative path is never taken. Returns how many files were deleted.
MAILFILES_CXX_API int DeleteListedFiles(std::string_view list,
                                        const std::filesystem::path& log_folder);

// DeleteListedFiles for the attachments of `mail`.
MAILFILES_CXX_API int DeleteLoggedAttachments(const SendMail& mail,
                                              const std::filesystem::path& log_folder);

}  // namespace mailfiles
