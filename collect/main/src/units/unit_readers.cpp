// The application's readers of the unit lists: each reads its file, keeps
// the list only when all of it was read, and reports a failure in a box.
#include <new>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "platform/folders.h"
#include "settingsfiles/file_names.h"

namespace tavro {

// Puts the program's own version text and the file's version into kVersionErrorFormat. snprintf
// cuts the text off at the buffer size.
void CTavroApp::VersionBox(const std::string& file_version) {
  char text[256];
  std::snprintf(text, sizeof text, kVersionErrorFormat, kVersionText, file_version.c_str());
  env_.error_box(text, kVersionErrorCaption);
}

int CTavroApp::LbEtherNetInitRead() {
  // The previous list is dropped first, so after any failure ether_list stays empty.
  ether_list.reset();
  std::unique_ptr<EtherList> list;
  // Only allocation failure is caught here: it is boxed and logged, and 0 is returned.
  try {
    const auto file = read_whole_file(platform::resolve_file_ci(settings.work_folder, settingsfiles::names::kEtherStations));
    list = std::make_unique<EtherList>(parse_ether_list(file));
  } catch (const std::bad_alloc&) {
    env_.error_box(Message(msg::kNoMemory), Message(msg::kListMemoryCaption));
    WriteMessageLog(place_text("App LbEtherNetInitRead", msg::kNoMemory, Message(msg::kNoMemory)),
                    logcode::kListMemory);
    return 0;
  }
  // The list is kept only when it parsed without error. Every error shows one box and returns 0,
  // and unreadable or any other code shares the generic box.
  switch (list->error) {
    case ether_error::kNone:
      ether_list = std::move(list);
      return 1;
    case ether_error::kMissing: ErrorBox(Message(msg::kEtherListMissing)); break;
    case ether_error::kVersion: VersionBox(list->file_version); break;
    default: ErrorBox(Message(msg::kEtherListUnreadable)); break;
  }
  return 0;
}

int CTavroApp::LbDataloggerInitRead() {
  datalogger_list.reset();
  // Both lists are dropped first, and server_units is built only from a list without error. They
  // are stored together, so after this call they are both present or both empty.
  server_units.reset();
  std::unique_ptr<DataLoggerList> list;
  std::unique_ptr<EtherList> units;
  try {
    const auto file =
        read_whole_file(platform::resolve_file_ci(settings.work_folder, settingsfiles::names::kDataLoggers));
    list = std::make_unique<DataLoggerList>(parse_datalogger_list(file));
    if (list->error == datalogger_error::kNone) units = std::make_unique<EtherList>(server_ether_list(*list));
  } catch (const std::bad_alloc&) {
    WriteMessageLog(place_text("App LbDluRead", msg::kNoMemory, Message(msg::kNoMemory)), logcode::kListMemory);
    ErrorBox(Message(msg::kNoMemory));
    return 0;
  }
  switch (list->error) {
    case datalogger_error::kNone:
      server_units = std::move(units);
      datalogger_list = std::move(list);
      return 1;
    case datalogger_error::kMissing: ErrorBox(Message(msg::kDataLoggerListMissing)); break;
    case datalogger_error::kLimit:
      // The too-long message gets the file name put into it.
      ErrorBox(with_text(Message(msg::kDataLoggerListTooLong), settingsfiles::names::kDataLoggers));
      break;
    case datalogger_error::kVersion: VersionBox(list->file_version); break;
    default: ErrorBox(Message(msg::kDataLoggerListUnreadable)); break;
  }
  return 0;
}

// Returns false when no list was read or no used unit has the number; unit is written only on
// success.
bool CTavroApp::FindDataloggerUnit(int number, settingsfiles::DataLoggerUnitRecord& unit) const {
  if (!datalogger_list) return false;
  const auto found = find_datalogger_unit(*datalogger_list, number);
  if (!found) return false;
  unit = *found;
  return true;
}

settingsfiles::DataLoggerUnitRecord CTavroApp::GetDataloggerUnit(int index) const {
  if (!datalogger_list) return settingsfiles::DataLoggerUnitRecord{};
  return datalogger_unit_at(*datalogger_list, index);
}

}  // namespace tavro
