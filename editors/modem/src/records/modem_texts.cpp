#include "records/modem_texts.h"

#include "csvexport/csv_file_out.h"
#include "editorshared/ui_texts.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/modem_file.h"

namespace dialevents {

const editorshared::EditorIdentity& identity() {
  static const editorshared::EditorIdentity id{
      kProgram,
      kCaption,
      {
          {"しばらくお待ちください...", "更新しました。", "前頁はありません。",
           "次頁はありません。"},
          {"ﾓﾃﾞﾑ設定ﾌｧｲﾙの読込に失敗しました。", "環境ﾊﾟｽの取得に失敗しました。",
           "ﾃﾞｰﾀが範囲外です。", "情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。"},
          {"予測できないｴﾗｰが発生しました。"},
          {"ﾓﾃﾞﾑ設定の内容が変更されています。", "変更を保存しますか？", "変更を破棄しますか？",
           "ﾊﾞｰｼﾞｮﾝ情報が違います。", "ﾌｧｲﾙ Version", "ﾌﾟﾛｸﾞﾗﾑ Version"},
      },
  };
  return id;
}

editorshared::ListSpec list_spec() {
  editorshared::ListSpec spec;
  spec.file_name = settingsfiles::names::kModemSites;
  spec.design_caption = kCaption;
  spec.max_lines = settingsfiles::kModemSites;
  spec.add_step = 0;
  spec.blank_records_when_missing = false;
  spec.general_size = sizeof(settingsfiles::ModemGeneralRecord);
  spec.fixed_lines = settingsfiles::kModemSites;
  spec.csv_kind = csvexport::kind::kModemSites;
  spec.help_context = kHelpContext;
  spec.read_procedure = "fncReadModemText";
  spec.update_procedure = "fncUpdateModemText";
  return spec;
}

SwitchCaptions switch_captions(const editorshared::EditorSession& session) {
  static constexpr const char* kDesign[] = {"する", "無", "処理する"};
  const std::vector<std::string> given = session.captions("EventFlag", kDesign);
  return {given[0], given[1], given[2]};
}

}  // namespace dialevents
