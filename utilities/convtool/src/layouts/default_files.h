// The default files that only convtool makes: the data-logger units and
// the FTP downloads of a new installation, and the first lines of the
// address book and of the permitted senders. (The application starts and
// the Ethernet stations come from settingsfiles/default_files.h, the mail
// definitions from csvexport.)
#pragma once

#include <string>

namespace convtool {

inline constexpr const char* kDataLoggersName = "W_DLUDATA.PLC";
inline constexpr const char* kFtpDownloadsName = "W_FTPDL.PLC";

std::string default_datalogger_file();     // 25,970 bytes
std::string default_ftp_download_file();   // 150,070 bytes
std::string default_address_book();        // "PLC,0100" CR LF
std::string default_permitted_senders();   // "PLC,0100,0" CR LF: every sender

}  // namespace convtool
