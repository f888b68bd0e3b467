/*
 * Supplies the editor's identity, the list settings for the modem-site file and the check-box
 * captions.
 */
#include "records/modem_texts.h"

#include "csvexport/csv_file_out.h"
#include "editorshared/ui_texts.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/modem_file.h"

namespace dialevents {

const editorshared::EditorIdentity& identity() {
  static const editorshared::EditorIdentity id{
      kProgram, kCaption,
      editorshared::settings_editor_texts(
          "ﾓﾃﾞﾑ", {"情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。"})};
  return id;
}

// Describes a list of exactly kModemSites lines, with add_step 0 and no blank records filled in
// when they are missing.
editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kModemSites;
  setup.design_caption = kCaption;
  setup.max_lines = settingsfiles::kModemSites;
  setup.add_step = 0;
  setup.blank_records_when_missing = false;
  setup.general_size = sizeof(settingsfiles::ModemGeneralRecord);
  setup.fixed_lines = settingsfiles::kModemSites;
  setup.csv_kind = csvexport::kind::kModemSites;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadModemText";
  setup.update_procedure = "fncUpdateModemText";
  return setup;
}

SwitchCaptions switch_captions(const editorshared::EditorSession& session) {
  static constexpr const char* kDesign[] = {"する", "無", "処理する"};
  // kDesign gives the design texts for [EventFlag]; entries 0 to 2 of the result keep kDesign's
  // order.
  const std::vector<std::string> given = session.captions("EventFlag", kDesign);
  return {given[0], given[1], given[2]};
}

}  // namespace dialevents
