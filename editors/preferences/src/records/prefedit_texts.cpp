/*
 * Holds prefedit's built-in UTF-8 texts: the network, hold-area, mode-button and frame tables, and
 * the message tables of the editor identity. `default_display_tables` converts three of those
 * tables to the code page for display, keeping each entry at its index. A build reading a UI-text
 * INI may later overwrite entries by index.
 */
#include "records/prefedit_texts.h"

#include "editorshared/ui_texts.h"

namespace prefedit {

// The index is the network type code (1 serial, 2 ZIRADA-R, 3 VIVEVU-V, 6 modem, 8 Ethernet
// remote), and 7 is shown for a modem with 65 or more sites.
const std::array<const char*, kNetworkNames> kNetworkTypeNames = {
    "接続無", "VOLKA(RS-232C)", "ZIRADA-R", "VIVEVU-V",        "無",  "Ethernet(ﾛｰｶﾙ)",
    "ﾓﾃﾞﾑ",   "ﾓﾃﾞﾑ(65以上)",   "Ethernet(ﾘﾓｰﾄ)", "", "USB"};
const std::array<const char*, kHoldTexts> kHoldAreaTexts = {"全領域保持", "全領域非保持",
                                                             "非保持領域:", "保持領域  :"};
// Order matters: the model's button keys Modem650, Modem651, Modem0 and Modem1 replace entries 0
// to 3.
const std::array<const char*, kModeCaptions> kModeButtonCaptions = {
    "ﾓﾃﾞﾑ対応登録(&O)", "65ヶ所以上設定(&O)", "受信設定(&M)", "Ethernetﾘﾓｰﾄ登録(&M)"};

const std::array<const char*, kFrames> kFrameCaptions = {
    "ﾊﾟｿｺﾝ設定", "異常受信設定", "ﾈｯﾄﾜｰｸ設定", "ﾘﾌﾚｯｼｭ設定",
    "ﾊﾟﾙｽ幅設定", "ｲﾍﾞﾝﾄ保持領域", "ﾀｲﾑｱｳﾄ設定", "接続箇所"};

const editorshared::EditorIdentity& identity() {
  // A function-local static, built once on first call; the message groups are indexed by the
  // constants in `msg`, so inserting or removing an entry shifts every later index.
  static const editorshared::EditorIdentity id{
      kProgram,
      kCaption,
      {{"しばらくお待ちください...", "更新しました。"},
       {"環境ﾌｧｲﾙの読込に失敗しました。", "環境ﾊﾟｽの取得に失敗しました。",
        "ﾃﾞｰﾀが入力されていません。",
        "ﾈｯﾄﾜｰｸ設定と異常受信設定のｼﾘｱﾙﾎﾟｰﾄNoが重複しています。",
        "実行ﾌｧｲﾙが存在しません。Tavro.exeがあるﾌｫﾙﾀﾞを指定してください。",
        "ﾃﾞｰﾀが範囲外です。"},
       {"予測できないｴﾗｰが発生しました。"},
       {"指定のﾊﾟｿｺﾝでこのﾈｯﾄﾜｰｸは選択出来ません。再度設定して下さい。",
        "QORNETﾘﾝｸﾎﾞｰﾄﾞは装着され、QORNETﾘﾝｸｿﾌﾄもｲﾝｽﾄｰﾙされていますか？",
        "QORNETﾘﾝｸﾎﾞｰﾄﾞを装着し、QORNETﾘﾝｸｿﾌﾄもｲﾝｽﾄｰﾙした後に、[動作環境設定]を起動して下さい。",
        "QORNETﾘﾝｸﾎﾞｰﾄﾞの使用ｾｸﾞﾒﾝﾄｱﾄﾞﾚｽをWindowsが使用しないように、",
        "CONFIG.SYSﾌｧｲﾙに以下の一行が必要です。",
        "各ｵﾌﾟｼｮﾝｽｲｯﾁはﾊﾟｿｺﾝ・DOSのﾊﾞｰｼﾞｮﾝにより異なります。詳しくは各ﾏﾆｭｱﾙを参照して下さい。",
        "AUTOEXEC.BATﾌｧｲﾙを更新します。以前のAUTOEXEC.BATﾌｧｲﾙはAUTOEXEC.QORﾌｧｲﾙにｺﾋﾟｰされます。",
        "CONFIG.SYSﾌｧｲﾙを更新します。以前のCONFIG.SYSﾌｧｲﾙはCONFIG.QORﾌｧｲﾙにｺﾋﾟｰされます。",
        "Windowsを終了し、ｺﾝﾋﾟｭｰﾀ本体をﾘﾌﾞｰﾄします。ﾌﾛｯﾋﾟｰを抜いて下さい。",
        "QORNETの設定を有効にする為にｺﾝﾋﾟｭｰﾀを再起動する必要があります。",
        "QORNETの設定は次回のWindows起動時から有効になります。",
        "環境設定の内容が変更されています。", "変更を保存しますか？",
        "Excel･TAVROを再起動して下さい。"}}};
  return id;
}

DisplayTables default_display_tables() {
  DisplayTables tables;
  // Frame captions are not converted here; the model takes them through the session with
  // `kFrameCaptions` as the fallback.
  for (const char* name : kNetworkTypeNames) tables.network_names.push_back(editorshared::code_page(name));
  for (const char* text : kHoldAreaTexts) tables.hold_texts.push_back(editorshared::code_page(text));
  for (const char* text : kModeButtonCaptions) {
    tables.mode_captions.push_back(editorshared::code_page(text));
  }
  return tables;
}

}  // namespace prefedit
