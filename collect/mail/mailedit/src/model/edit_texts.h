// The mail settings editor's own string table (English), and its message
// numbers.
#pragma once

#include <string>
#include <string_view>

namespace mailedit {

inline constexpr int kTextTitle = 100;
inline constexpr int kTextFileFilter = 150;
inline constexpr int kTextSelectFile = 151;
inline constexpr int kTextColumnFirst = 200;  // 200 to 218: the list's column titles
inline constexpr int kTextName = 219;
inline constexpr int kTextAddress = 220;
inline constexpr int kTextYes = 300;
inline constexpr int kTextNo = 301;
inline constexpr int kTextDeleteAddress = 400;    // %s name, %s address
inline constexpr int kTextSelectedTitle = 401;
inline constexpr int kTextInitialize = 402;       // %-3d number
inline constexpr int kTextSaveChanges = 403;
inline constexpr int kTextDeletePermitted = 404;  // %s entry
inline constexpr int kTextOutOfRange = 500;
inline constexpr int kTextNoWorkFolder = 502;
inline constexpr int kTextDeleteWithButton = 505;
inline constexpr int kTextMailFileDiffers = 509;
inline constexpr int kTextMailFileRead = 510;
inline constexpr int kTextMailVersion = 511;
inline constexpr int kTextCellError = 518;
inline constexpr int kTextSheetName = 519;
inline constexpr int kTextAttachFile = 520;
inline constexpr int kTextAttachTooLong = 521;
inline constexpr int kTextVersionDiffers = 523;
// Texts this editor adds: why an address text cannot be stored, a save
// that failed, and the question before a file that could not be read is
// replaced.
inline constexpr int kTextAddressTooLong = 530;
inline constexpr int kTextAddressQuote = 531;
inline constexpr int kTextAddressLineBreak = 532;
inline constexpr int kTextSaveFailed = 533;       // %d the result
inline constexpr int kTextReplaceUnread = 534;    // %s the file
inline constexpr int kTextCannotStart = 535;      // %s why
inline constexpr int kTextDropChanges = 536;
inline constexpr int kTextExportFailed = 537;     // %s why

// String `id` of the table; empty when there is none.
std::string edit_text(int id);

}  // namespace mailedit
