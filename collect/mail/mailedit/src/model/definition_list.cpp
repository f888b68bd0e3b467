/*
 * Models the main window's definition list without its widgets. DefinitionList holds a
 * CMailDataArray completed to kMailDefinitionCount entries, where definition n sits at index n-1,
 * plus the execute-mail flag, a changed flag and the contents saved by Copy. Each edit goes
 * through SetAt and sets the changed flag. save writes the file and clears the flag only when the
 * write works, and may_close reuses save. The free functions turn a definition into the text of
 * its row's cells, in the column order of kColumns.
 */
#include "model/definition_list.h"

#include <cstdio>

#include "commonlib/device_address.h"
#include "model/edit_texts.h"

namespace mailedit {

// One entry per column, in cell order: the title string id and the width in pixels.
const std::array<ColumnInfo, kColumnCount> kColumns = {{
    {200, 50}, {201, 100}, {202, 50}, {203, 100}, {204, 100}, {205, 100}, {206, 100},
    {207, 100}, {208, 80}, {209, 100}, {210, 60}, {211, 60}, {212, 60}, {213, 70},
    {214, 70}, {215, 100}, {216, 90}, {217, 60}, {218, 70},
}};

std::string relay_text(std::int16_t kind, std::int32_t number) {
  // The buffer starts zeroed and the call's result is ignored, so the text is empty when nothing
  // is written.
  char text[COMMONLIB_DEVICE_TEXT_SIZE + 8] = {};
  (void)commonlib_K_Put_Device(text, kind, number);
  return text;
}

std::string event_text(std::int16_t number) {
  char text[COMMONLIB_DEVICE_TEXT_SIZE + 8] = {};
  (void)commonlib_K_Put_Fmr(text, kMailTriggerEvent, number);
  return text;
}

std::string trigger_text(const CMailData& definition) {
  // Any kind other than relay is shown as an event.
  return definition.GetTriggerKind() == kMailTriggerRelay
             ? relay_text(kMailTriggerRelay, definition.GetTriggerNo())
             : event_text(definition.GetTriggerNo());
}

CMailData default_definition(int number) {
  CMailData definition;
  definition.SetNumber(static_cast<std::int16_t>(number));
  return definition;
}

RowCells definition_cells(const CMailData& d) {
  const auto yes_no = [](bool on) { return edit_text(on ? kTextYes : kTextNo); };
  char number[16];
  // Right-aligned in three places: 7 gives "  7".
  std::snprintf(number, sizeof number, "%3d", d.GetNumber());
  RowCells cells;
  cells[0] = number;
  cells[1] = d.GetComment();
  cells[2] = trigger_text(d);
  cells[3] = d.GetSubject();
  cells[4] = d.GetAddress(0);
  cells[5] = d.GetAddress(1);
  cells[6] = d.GetAddress(2);
  cells[7] = d.GetMessageText();
  cells[8] = yes_no(d.GetCellData());
  // Sheet and cells are filled only when cell data is on; otherwise they stay empty.
  if (d.GetCellData()) {
    cells[9] = d.GetSheetName();
    cells[10] = d.GetCell(0);
    cells[11] = d.GetCell(1);
  }
  cells[12] = yes_no(d.GetAttachBook(0));
  // The second book is shown only when the first is attached.
  if (d.GetAttachBook(0)) cells[13] = yes_no(d.GetAttachBook(1));
  cells[14] = yes_no(d.GetAttachFile());
  if (d.GetAttachFile()) cells[15] = d.GetAttachFileName();
  cells[16] = yes_no(d.GetCompress());
  if (d.GetInformRelay()) {
    const CMailData::RelayDevice relay = d.GetRelayDevice();
    char text[64];
    // The node, left-aligned in three places, then a blank and the device: node 2 with device M0
    // gives "2   M0".
    std::snprintf(text, sizeof text, "%-3d %s", relay.node, relay_text(relay.kind, relay.number).c_str());
    cells[17] = text;
  } else {
    cells[17] = edit_text(kTextNo);
  }
  cells[18] = d.GetInformEvent() ? event_text(d.GetEventNo()) : edit_text(kTextNo);
  return cells;
}

DefinitionList::DefinitionList(CMailDataArray array, bool execute_mail)
    : array_(std::move(array)), execute_mail_(execute_mail) {
  // Appends numbered defaults after the ones read: 40 read gives defaults 41 to 100; a longer
  // array is not cut.
  for (int number = array_.GetSize() + 1; number <= kMailDefinitionCount; ++number) {
    array_.Add(default_definition(number));
  }
}

// Stores at the definition's own number and leaves the changed flag alone; mark_changed sets it.
void DefinitionList::store(const CMailData& definition) { array_.SetAt(definition.GetNumber() - 1, definition); }

void DefinitionList::set_execute_mail(bool on) {
  // Only a real change marks the list changed.
  if (on != execute_mail_) changed_ = true;
  execute_mail_ = on;
}

void DefinitionList::set_row_execute(int number, bool on) {
  CMailData d = definition(number);
  if (d.GetExecute() == on) return;
  d.SetExecute(on);
  array_.SetAt(number - 1, d);
  changed_ = true;
}

void DefinitionList::copy(int number) { saved_ = definition(number); }

void DefinitionList::paste(int number) {
  if (!saved_) return;
  CMailData d = *saved_;
  // The pasted copy takes the number of the row it lands on.
  d.SetNumber(static_cast<std::int16_t>(number));
  array_.SetAt(number - 1, d);
  changed_ = true;
}

void DefinitionList::clear(int number, mailui::Prompts& prompts) {
  char question[128];
  // The format takes the row number; the text is cut to 128 bytes.
  std::snprintf(question, sizeof question, edit_text(kTextInitialize).c_str(), number);
  if (prompts.ask(question) != mailui::Answer::yes) return;
  array_.SetAt(number - 1, default_definition(number));
  changed_ = true;
}

int DefinitionList::save(const std::string& folder, mailui::Prompts& prompts) {
  const int result = WriteMailDataFile(folder, execute_mail_, array_);
  if (result != kWriteMailDataOk) {
    char text[128];
    // The failure's result number goes into the shown text.
    std::snprintf(text, sizeof text, edit_text(kTextSaveFailed).c_str(), result);
    prompts.notice(text, true);
    return result;
  }
  changed_ = false;
  return result;
}

bool DefinitionList::may_close(const std::string& folder, mailui::Prompts& prompts) {
  if (!changed_) return true;
  switch (prompts.ask(edit_text(kTextSaveChanges), true)) {
    case mailui::Answer::yes:
      return save(folder, prompts) == kWriteMailDataOk;
    case mailui::Answer::no:
      return true;
    case mailui::Answer::cancel:
      break;
  }
  // Cancel, and any answer not listed, keeps the window.
  return false;
}

}  // namespace mailedit
