// The CSV text of the kinds whose rows come from the records the calling
// editor hands over. Each function reads exactly the records its kind
// takes; `general` may be null for kinds 12, 13 and 15, which then write
// the list alone.
#pragma once

#include <string>

#include "export/texts.h"
#include "settingsfiles/settingsfiles.h"

class CMailDataArray;

namespace csvexport {

std::string export_file_triggers(const settingsfiles::FileTriggerRecord* records, const Texts& texts);
std::string export_event_triggers(const settingsfiles::TriggerRecord* records, int count,
                                  const Texts& texts);
std::string export_weekly_timers(const settingsfiles::WeeklyRecord* records, const Texts& texts);
std::string export_interval_timers(const settingsfiles::IntervalExportRecord* records,
                                   const Texts& texts);
std::string export_macros(const settingsfiles::MacroRecord* records, int count, const Texts& texts);
std::string export_sounds(const settingsfiles::SoundRecord* records, int count, const Texts& texts);
std::string export_modem_sites(const settingsfiles::ModemGeneralRecord* general,
                               const settingsfiles::ModemEntryRecord* sites, const Texts& texts);
std::string export_ether_stations(const settingsfiles::EtherGeneralRecord* general,
                                  const settingsfiles::EtherStationRecord* stations,
                                  const Texts& texts);
std::string export_mail_definitions(const CMailDataArray& definitions, const Texts& texts);
std::string export_data_loggers(const settingsfiles::DataLoggerGeneralRecord* general,
                                const settingsfiles::DataLoggerUnitRecord* units,
                                const Texts& texts);
std::string export_ftp_downloads(const settingsfiles::FtpDownloadRecord* records,
                                 const Texts& texts);

}  // namespace csvexport
