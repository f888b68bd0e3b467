// Flat exports of the FTP download name table.
#include "commonlib/ftp_names.h"
#include "ftp_name_table.h"
#include "commonlib/location_ini.h"

// Maps the conversion result to 1 when converted, 0 when there is nothing to do, and -1 on
// failure; with no work folder set in the location ini it returns 0 without touching any file.
COMMONLIB_API int commonlib_FTPConvert() {
  const std::string work_folder = commonlib::work_folder_setting();
  if (work_folder.empty()) return 0;
  switch (commonlib::convert_ftp_name_table(work_folder)) {
    case commonlib::FtpConvert::converted: return 1;
    case commonlib::FtpConvert::nothing_to_do: return 0;
    case commonlib::FtpConvert::failed: return -1;
  }
  // Reached only if the result holds a value outside the three enum cases.
  return -1;
}

COMMONLIB_API int commonlib_FTPMgrDelete(std::int16_t number) {
  const std::string work_folder = commonlib::work_folder_setting();
  if (work_folder.empty()) return 0;
  // 1 only when the entry was zeroed in every unit; a number out of range or a table not in the
  // current layout gives 0.
  return commonlib::clear_ftp_entry(work_folder, number) ? 1 : 0;
}
