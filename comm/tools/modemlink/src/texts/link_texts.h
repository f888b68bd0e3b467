// modemlink's texts: its string table and the labels of its dialogs, from
// the resource file "modemmanager<language>.res" when one is loaded, else
// the library's own (Japanese) texts.
#pragma once

#include <string>

#include "texts/text_table.h"

namespace modemlink {

inline constexpr const char* kResourceBaseName = "modemmanager";

enum LinkString : int {
  kStrNoConnection = 101,
  kStrModem = 102,
  kStrBoardR = 103,
  kStrBoardV = 104,
  kStrEthernet = 105,
  kStrRs232c = 106,
  kStrSerialLink = 107,
  kStrEthernetLocal = 108,
  kStrEthernetRemote = 109,
  kStrPulsePrefix = 110,
  kStrTonePrefix = 111,
  kStrUsb = 112,
  kStrColumnTitle = 121,
  kStrColumnNumber = 122,
  kStrColumnProperties = 123,
  kStrDefaultInitialCommand = 132,
  kStrDefaultDialPrefix = 133,
  kStrBookFull = 150,
  kStrNothingToDelete = 151,
  kStrListFailed = 154,
  kStrBookReadFailed = 155,
  kStrBookWriteFailed = 156,
  kStrBookCreateFailed = 157,
  kStrBookCountOutOfRange = 158,  // "%d" given, "%d" read
  kStrNumberNotDialable = 159,
  kStrInitialiseQuestion = 172,
  kStrTitle = 200,
  kStrDetails = 201,
};

inline constexpr int kSettingsDialogId = 101;
inline constexpr int kListDialogId = 1004;

const modem::TextTable& texts();
inline std::string text(int id) { return texts().string(id); }

}  // namespace modemlink
