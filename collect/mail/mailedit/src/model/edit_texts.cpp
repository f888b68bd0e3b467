/*
 * Maps the editor's message numbers to their English texts through one static table. The table is
 * built on first use and is only read after that. Some entries are printf-style formats with %s,
 * %d or %-3d that the callers fill in. A number missing from the table, such as 501, gives an
 * empty string, so a caller cannot tell an unknown id from an empty text.
 */
#include "model/edit_texts.h"

#include <map>


namespace mailedit {

std::string edit_text(int id) {
  // C++ builds this function-local static once, on the first call, and the build is thread-safe.
  // string_view entries point at string literals, which live for the whole program.
  static const std::map<int, std::string_view> table = {
      {100, "E-mail Setting"},
      {150, "All Files (*.*)|*.*||"},
      {151, "Select file"},
      {200, "No."},
      {201, "Comment"},
      {202, "Trigger"},
      {203, "Subject"},
      {204, "To:"},
      {205, "Cc:"},
      {206, "Bcc:"},
      {207, "Send Message"},
      {208, "Sends the data in the Cell"},
      {209, "Sheet Name"},
      {210, "Start Cell"},
      {211, "End Cell"},
      {212, "Attach Book"},
      {213, "Update All Sheet Data"},
      {214, "Attach File"},
      {215, "File Name"},
      {216, "Compress"},
      {217, "Informing relay"},
      {218, "Informing event"},
      {219, "Name"},
      {220, "Address"},
      {300, "Yes"},
      {301, "No"},
      {400, "Name: %s\nAddress: %s\n\nMay I delete the registered Data?"},
      {401, " - Selected Destination"},
      {402, "May I initialize No.%-3d Data?"},
      {403, "Data has been changed.\nDo you want to save the changes?"},
      {404, "Do you want to delete %s?"},
      {500, "Data is out of range."},
      {502, "Failed to read configuration file."},
      {503, "Failed to read address file."},
      {504, "Version differs"},
      {505, "Delete the address with delete button."},
      {506, "Failed to open address file."},
      {507, "Failed to write address file."},
      {509, "E-mail file differs"},
      {510, "Failed to read E-Mail data file."},
      {511, "Version diffres"},
      {518, "The Cell data error."},
      {519, "Input the sheet name."},
      {520, "Input the attach file or select."},
      {521, "All character number of the attached file is over limit.\r\nMaximum character number is 512.\n"},
      {523, "Application Version\r\nFile Version\r\nIt can't execute because of version different."},
      {524, "Failed to open Permitted Reception Mail Address file."},
      {525, "Failed to write Permitted Reception Mail Address file."},
      {526, "Version diffres"},
      {527, "Failed to read Permitted Reception Mail Address file."},
      {530, "A name or an address holds at most 255 characters."},
      {531, "A name or an address cannot hold a double quote (\")."},
      {532, "A name or an address cannot hold a line break."},
      {533, "Failed to write E-Mail data file (%d). The changes are not saved."},
      {534, "%s could not be read. Do you want to replace it with what is shown?"},
      {535, "The mail configurator could not be started: %s"},
      {536, "Close the dialog and drop the changes made in it?"},
      {537, "The definitions could not be exported: %s"},
  };
  // Looked up with find rather than operator[], because the table is const and an unknown id must
  // not insert an entry.
  const auto it = table.find(id);
  return it == table.end() ? std::string() : std::string(it->second);
}

}  // namespace mailedit
