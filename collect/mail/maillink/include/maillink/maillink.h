// maillink: queues outgoing mail as send-mail files (.msd) in the queue
// folder SENDFOLDER of maillinkDat.Ini, where the mail manager takes them
// on its next send pass. It talks to no mail server and keeps no state.
//
// Texts are NUL-terminated 8-bit strings in the Japanese code page, passed
// on as they are. To, Cc and Bcc are address lists separated by ";";
// Attachments is a list of full paths separated by ";".
#pragma once

#include <cstdint>

#include "maillink/export.h"

// Results of the three functions.
inline constexpr int kMailQueued = 0;
inline constexpr int kMailMissingArgument = -1;  // To, Subject or Body not given
inline constexpr int kMailNoFolder = -2;         // no work folder, SENDFOLDER or LOGFOLDER
inline constexpr int kMailFolderFailed = -3;     // the queue or log folder cannot be made
inline constexpr int kMailNoFreeName = -4;       // all 200 names of this second are taken
inline constexpr int kMailWriteFailed = -5;      // the file cannot be written
// To, Cc, Bcc or Subject holds a line break or another control byte (a tab
// is allowed): no head line could carry it, and nothing is written.
inline constexpr int kMailBadHeadText = -6;
// The send-mail file would be larger than the mail manager takes (32 MiB;
// attachments count by their list only, not by their size): nothing is
// written.
inline constexpr int kMailTooLarge = -7;

// Starts the mail manager (a running one keeps running), then queues the
// mail without Cc, Bcc or attachments. `ignored` is not looked at.
MAILLINK_API int QorMailSend(std::uint32_t ignored, const char* to, const char* subject,
                             const char* body);

// Starts the mail manager, then queues the mail. Cc, Bcc and Attachments
// may be null.
MAILLINK_API int QorMailSend_EX(std::uint32_t ignored, const char* to, const char* cc,
                                const char* bcc, const char* subject, const char* body,
                                const char* attachments);

// Queues one mail. To, Subject and Body must be given (empty texts are
// fine); Cc, Bcc and Attachments may be null. A To, Cc, Bcc or Subject with
// a line break or another control byte is refused (kMailBadHeadText), and so is
// a mail the mail manager would refuse for its size (kMailTooLarge). `pack` 1
// asks the mail manager to pack the attachments into one self-restoring archive.
MAILLINK_API int CreateSendMailFile(const char* to, const char* subject, const char* body,
                                    const char* cc, const char* bcc, const char* attachments,
                                    std::uint8_t pack);
