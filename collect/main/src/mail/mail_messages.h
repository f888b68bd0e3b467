// General messages, Message.log codes and names of the e-mail side of the
// main program: the definitions, the queueing of mails, the received
// command mails and the mail manager.
#pragma once

namespace tavro::msg {
// Command 10 refused or held back.
inline constexpr int kFileRequestsPending = 250;
inline constexpr int kMacroRequestsPending = 251;
inline constexpr int kReloadModemConnected = 252;
inline constexpr int kReloadUnitsConnected = 255;
// W_MAILDATA.PLC missing (278) or unreadable (279).
inline constexpr int kMailDataMissing = 278;
inline constexpr int kMailDataUnreadable = 279;
// A mail could not be composed or queued; carries its number (%d).
inline constexpr int kMailNotQueued = 280;
// A received command mail set aside; carries the name it now has (%s).
inline constexpr int kReceivedMailSetAside = 296;
// No SENDFOLDER or LOGFOLDER in the mail settings: no pickup.
inline constexpr int kNoMailFolders = 297;
// The receive folder may be written by others; carries the folder (%s).
inline constexpr int kReceiveFolderUnsafe = 298;
// The mail manager could not be started.
inline constexpr int kMailManagerNotStarted = 299;
// A cell-data file that is not a file of the user in the exchange folder;
// carries the mail's number (%d).
inline constexpr int kCellDataRefused = 300;
}  // namespace tavro::msg

namespace tavro::logcode {
inline constexpr int kFilesPending = 102;
inline constexpr int kMacrosPending = 103;
inline constexpr int kMailNotQueued = 205;
inline constexpr int kMailCommand = 206;
inline constexpr int kReceivedMail = 207;
inline constexpr int kMailManager = 208;
}  // namespace tavro::logcode

namespace tavro {
// Where the spreadsheet side leaves the cell data of a mail, in the work folder.
inline constexpr const char* kMailCellDataFolder = "MailCellData";
// The receive folders below SENDFOLDER and LOGFOLDER.
inline constexpr const char* kReceiveSubfolder = "Receive";
inline constexpr const char* kReceivedMailExtension = ".mrv";
inline constexpr const char* kSetAsideExtension = ".failed";
// The mail manager's program, its endpoint and single-instance mutex.
inline constexpr const char* kMailManagerProgram = "mailsender";
inline constexpr const char* kMailManagerName = "MAILSENDER.EXE";
// How long a close of the mail manager waits for it to end.
inline constexpr unsigned kMailManagerEndWaitMs = 10000;
}  // namespace tavro
