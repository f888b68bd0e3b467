// The texts of the CSV export: header lines, the Save-As filter and the
// words of the cells, taken by number from the library's resource file
// csvexportEnu.res, which lies beside the library.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace plcresources {
class ResourceModule;
}

namespace csvexport {

inline constexpr const char* kResourceFileName = "csvexportEnu.res";

// Numbers of the resource strings.
namespace text {
inline constexpr int kFilter = 10;
// Header lines.
inline constexpr int kUserFilesHeader = 100;
inline constexpr int kFileProcessesHeader = 101;
inline constexpr int kFileTriggersHeader = 102;
inline constexpr int kWordMessagesHeader = 103;
inline constexpr int kBitTextsHeader = 104;
inline constexpr int kFormulasHeader = 105;
inline constexpr int kEventTriggersHeader = 106;
inline constexpr int kWeeklyTimersHeader = 107;
inline constexpr int kIntervalTimersHeader = 108;
inline constexpr int kRelaysHeader = 109;
inline constexpr int kModemGeneralHeader = 112;
inline constexpr int kModemSitesHeader = 113;
inline constexpr int kEtherGeneralHeader = 114;
inline constexpr int kEtherStationsHeader = 115;
inline constexpr int kMailHeader = 116;
inline constexpr int kDataLoggerGeneralHeader = 117;
inline constexpr int kDataLoggerUnitsHeader = 118;
inline constexpr int kMacrosHeader = 119;
inline constexpr int kSoundsHeader = 120;
inline constexpr int kFtpDownloadsHeader = 270;
// Cell words.
inline constexpr int kWriteNewestFirst = 150;
inline constexpr int kWriteNewestLast = 151;
inline constexpr int kWhenFullContinue = 152;
inline constexpr int kWhenFullStop = 153;
inline constexpr int kNone = 154;
inline constexpr int kFieldType1 = 155;  // 155-159: field types 1-5
inline constexpr int kValid = 170;
inline constexpr int kInvalid = 171;
inline constexpr int kAction0 = 172;     // 172-181: actions 0-9
inline constexpr int kRelayFormat = 182; // station, device name, number
inline constexpr int kItemNone = 183;
inline constexpr int kItemDevice = 184;
inline constexpr int kItemFixedText = 185;
inline constexpr int kDataNumber = 186;
inline constexpr int kDataMessage = 187;
inline constexpr int kDataOther = 188;
inline constexpr int kNoConversion = 189;
inline constexpr int kFormulaFormat = 190;  // formula number
inline constexpr int kMessageFormat = 191;  // message number
inline constexpr int kTriggerOff = 200;
inline constexpr int kTriggerOn = 201;
inline constexpr int kColour0 = 210;     // 210-217: colours 0-7
inline constexpr int kOffToOn = 230;
inline constexpr int kOnToOff = 231;
inline constexpr int kMonday = 240;      // 240-246: Monday to Sunday
inline constexpr int kPulse = 247;
inline constexpr int kSwitchOn = 248;
inline constexpr int kMacroRelayFormat = 250;  // station, letter, number
inline constexpr int kFtpAction0 = 271;
inline constexpr int kFtpOption363Off = 272;
inline constexpr int kFtpOption363On = 273;
inline constexpr int kFtpOption362Off = 274;
inline constexpr int kFtpOption362On = 275;
}  // namespace text

// The loaded resource file.
class Texts {
 public:
  explicit Texts(std::shared_ptr<const plcresources::ResourceModule> module);
  // nullptr when the file is missing or cannot be read.
  static std::unique_ptr<Texts> load(const std::filesystem::path& folder);

  // String `id`; empty when the file lacks it.
  std::string get(int id) const;
  // The yes/no word: kValid when `yes`, else kInvalid.
  std::string yes_no(bool yes) const { return get(yes ? text::kValid : text::kInvalid); }

 private:
  std::shared_ptr<const plcresources::ResourceModule> module_;
};

}  // namespace csvexport
