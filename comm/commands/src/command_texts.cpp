/*
 * Serves the library's texts: strings by id, the texts of dialog controls and dialog captions.
 * Each is looked up first in the loaded language resources and then in built-in UTF-8 tables, and
 * the found entry is converted to the resource code page. The tables are function-local statics,
 * built on their first call. A key the table lacks gives an empty string. CommandResources owns a
 * Loader made on its first load, while the free lookup functions go through plcresources
 * (load_string, current_resources) and not through a CommandResources object.
 */
#include "command_texts.h"

#include <map>
#include <string_view>
#include <vector>

#include "plccmd/progress.h"
#include "platform/text.h"

#include "plcresources/res_dll.h"
#include "plcresources/resource_module.h"

namespace plccmd {
namespace {

// The library's own texts, the model of every language's resources.
const std::map<int, std::string_view>& own_strings() {
  // Built once on first call. Keys must be unique: the map's initializer-list constructor keeps
  // only the first entry of a repeated key, so a second text under the same id would silently
  // never be shown.
  static const std::map<int, std::string_view> strings = {
      {kStrUploadTitle, "ﾌﾟﾛｸﾞﾗﾑｱｯﾌﾟﾛｰﾄﾞ"},
      {kStrUploadMessage, "PLCのﾌﾟﾛｸﾞﾗﾑを読み出しています。"},
      {kStrDownloadTitle, "ﾌﾟﾛｸﾞﾗﾑﾀﾞｳﾝﾛｰﾄﾞ"},
      {kStrDownloadMessage, "PLCにﾌﾟﾛｸﾞﾗﾑを書き込んでいます。"},
      {kStrCardTitle, "ICｶｰﾄﾞ処理中"},
      {kStrCardReadMessage, "ICｶｰﾄﾞのﾌｧｲﾙﾃﾞｰﾀの読み込み中です。"},
      {kStrCardWriteMessage, "ICｶｰﾄﾞにﾌｧｲﾙﾃﾞｰﾀを書き込み中です。"},
      {kStrCardExtendedWriteMessage, "ICｶｰﾄﾞの拡張ﾒﾓﾘ領域にﾃﾞｰﾀを書き込み中です。"},
      {kStrCardAbsoluteWriteMessage, "ICｶｰﾄﾞの絶対ｱﾄﾞﾚｽに書き込み中です。"},
      {kStrCardUpdateMessage, "ICｶｰﾄﾞのﾌｧｲﾙﾃﾞｰﾀを更新中です。"},
      {kStrLadderWriteTitle, "ﾗﾀﾞｰﾌﾞﾛｯｸﾗｲﾄ（RUN中）"},
      {kStrLadderWriteMessage, "ﾗﾀﾞｰﾌﾟﾛｸﾞﾗﾑを書込み中です。"},
      {kStrTraceTitle, "ｻﾝﾌﾟﾙﾄﾚｰｽ読み出し"},
      {kStrTraceMessage, "ｻﾝﾌﾟﾙﾄﾚｰｽﾃﾞｰﾀ読み出し中です。"},
      {kStrConfigReadTitle, "ｺﾝﾌｨｸﾞ領域一括読み出し"},
      {kStrConfigReadMessage, "ｺﾝﾌｨｸﾞ領域一括読み出し中です。"},
      {kStrConfigWriteTitle, "ｺﾝﾌｨｸﾞ領域一括書き込み"},
      {kStrConfigWriteMessage, "ｺﾝﾌｨｸﾞ領域一括書き込み中です。"},
      {kStrNotInUse, "未使用:"},
      {kStrHierarchy, "階層:"},
      {kStrRoute, "ﾙｰﾄ:"},
      {kStrStationTail, " 局番:"},
      {kStrOwnStation, "自局"},
      {kStrLinkUnit, "ﾘﾝｸﾕﾆｯﾄ"},
      {kStrAllStations, "全局"},
      {kStrNetworkStation, "VOLKA 局番："},
      {kStrEthernetStation, "Ethernet局番: "},
      {kStrLinkTitle, "QORNET設定"},
      {kStrLinkReadMessage, "ﾊﾟﾗﾒｰﾀの読み出し中です。"},
      {kStrLinkWriteMessage, "ﾊﾟﾗﾒｰﾀを書き込み中です。"},
      {kStrUnitWriteTitle, "IPUNITﾕﾆｯﾄ ﾃﾞｰﾀ書き込み"},
      {kStrUnitReadTitle, "IPUNITﾕﾆｯﾄ ﾃﾞｰﾀ読み出し"},
      {kStrUnitReadMessage, "ｱｯﾌﾟﾛｰﾄﾞ中です..."},
      {kStrUnitWriteMessage, "ﾀﾞｳﾝﾛｰﾄﾞ中です..."},
      {29, "ﾀｽｸが変更されました。再表示します。\n再設定して下さい。"},
      {kStrGeneralReadTitle, "汎用ﾒﾓﾘｴﾘｱ読み込み"},
      {kStrGeneralReadMessage, "汎用ﾒﾓﾘｴﾘｱの読み込み中です。"},
      {kStrGeneralWriteTitle, "汎用ﾒﾓﾘｴﾘｱ書き込み"},
      {kStrGeneralWriteMessage, "汎用ﾒﾓﾘｴﾘｱへ書き込み中です。"},
      {kStrCommentWriteTitle, "ｺﾒﾝﾄ一括書込み"},
      {kStrCommentWriteMessage, "ｺﾒﾝﾄｴﾘｱにｺﾒﾝﾄﾃﾞｰﾀを書き込み中です。"},
      {kStrCommentDirectoryWriteTitle, "ｺﾒﾝﾄ一括書込み（ﾃﾞｨﾚｸﾄﾘ書込み）"},
      {kStrCommentDirectoryWriteMessage, "ｺﾒﾝﾄｴﾘｱにﾃﾞｨﾚｸﾄﾘ情報を書き込み中です。"},
      {kStrCommentReadTitle, "ｺﾒﾝﾄ一括読み出し"},
      {kStrCommentReadMessage, "ｺﾒﾝﾄﾃﾞｰﾀを読み出し中です。"},
      {kStrCommentDirectoryReadTitle, "ｺﾒﾝﾄ読み出し（ﾃﾞｨﾚｸﾄﾘ読み出し）"},
      {kStrCommentDirectoryReadMessage, "ｺﾒﾝﾄﾃﾞｨﾚｸﾄﾘを読み出し中です。"},
      {kStrGeneralPackTitle, "汎用ﾒﾓﾘｴﾘｱ再配置"},
      {kStrGeneralPackMessage, "汎用ﾒﾓﾘｴﾘｱを再配置中です。"},
      {44, "ﾌｧｲﾙの上書きの確認"},
      {57, "自ﾎﾟｰﾄNo"},
      {58, "自局番"},
      {59, "先IPｱﾄﾞﾚｽ"},
      {60, "先ﾎﾟｰﾄNo"},
      {61, "先局番"},
      {63, "ﾀｽｸ名"},
      {64, "ﾀｲﾑｱｳﾄ(s)"},
      {65, "Qortocolﾍｯﾀﾞ"},
      {66, "有"},
      {67, "無"},
      {68, "実行中のﾀｽｸが存在しません。"},
      {72, "自IPｱﾄﾞﾚｽ"},
      {kStrWordReadTitle, "PLCﾃﾞｰﾀ読み込み ＜ﾜｰﾄﾞ＞"},
      {kStrWordReadMessage, "PLCのﾜｰﾄﾞﾃﾞｰﾀを読み込んでいます。"},
      {kStrWordWriteTitle, "PLCﾃﾞｰﾀ書込み ＜ﾜｰﾄﾞ＞"},
      {kStrWordWriteMessage, "PLCにﾜｰﾄﾞﾃﾞｰﾀを書き込んでいます。"},
      {kStrBitReadTitle, "PLCﾃﾞｰﾀ読み込み ＜ﾋﾞｯﾄ＞"},
      {kStrBitReadMessage, "PLCのﾋﾞｯﾄﾃﾞｰﾀを読み込んでいます。"},
      {kStrBitWriteTitle, "PLCﾃﾞｰﾀ書込み ＜ﾋﾞｯﾄ＞"},
      {kStrBitWriteMessage, "PLCにﾋﾞｯﾄﾃﾞｰﾀを書き込んでいます。"},
      {kStrCardListReading, "を読み込み中です。"},
      {kStrCardFileExists, "は既に存在しています。"},
      {kStrCardListWriting, "を書き込み中です。"},
      {kStrCardFormatting, "ﾌｫｰﾏｯﾄ中です。"},
      {kStrSearchConnected, "PLCと接続しました。"},
      {kStrSearchConnecting, "PLCと接続中です。 しばらくお待ち下さい．．．．"},
  };
  return strings;
}

using ControlKey = std::pair<int, int>;

// The texts of the dialogs' controls; the unnumbered static texts are
// numbered -1, -2, ... in the order the dialogs show them.
const std::map<ControlKey, std::string_view>& own_controls() {
  // Keys are (dialog, control) pairs, ordered first by dialog and then by control. Within one
  // dialog the numbered static texts come first as -3, -2, -1, followed by the controls with
  // positive ids.
  static const std::map<ControlKey, std::string_view> controls = {
      {{kProgressDialogId, -1}, "しばらくお待ちください．．．．"},
      {{kProgressDialogId, kControlCancel}, "ｷｬﾝｾﾙ"},
      {{kProgressDialogId, kControlCancelNote}, "ｷｬﾝｾﾙを受け付けました。現在のﾌﾚｰﾑの後で通信を終了します。"},
      {{kDialogTaskSelection, -1}, "<< 選択情報 >>"},
      {{kDialogTaskSelection, -2}, "ﾀｽｸ名"},
      {{kDialogTaskSelection, -3}, "階層指定"},
      {{kDialogTaskSelection, 1}, "選択"},
      {{kDialogTaskSelection, 2}, "ｷｬﾝｾﾙ"},
      {{kDialogEtherTasks, 1}, "選択"},
      {{kDialogEtherTasks, 2}, "ｷｬﾝｾﾙ"},
      {{kDialogOverwrite, -1}, "ﾌｧｲﾙを上書きしますか?"},
      {{kDialogOverwrite, 6}, "はい(&Y)"},
      {{kDialogOverwrite, 8}, "全て上書き(&A)"},
      {{kDialogOverwrite, 7}, "いいえ(&N)"},
      {{kDialogOverwrite, 2}, "ｷｬﾝｾﾙ"},
      {{kDialogSearch, -1}, "ﾀｽｸ名"},
      {{kDialogSearch, -2}, "ﾈｯﾄﾜｰｸ"},
      {{kDialogSearch, -3}, "通信ﾎﾟｰﾄ"},
      {{kDialogSearch, -4}, "通信速度"},
      {{kDialogSearch, -5}, "ﾃﾞｰﾀ長"},
      {{kDialogSearch, -6}, "ﾊﾟﾘﾃｨ"},
      {{kDialogSearch, -7}, "ｽﾄｯﾌﾟﾋﾞｯﾄ"},
      {{kDialogSearch, 2}, "ｷｬﾝｾﾙ"},
  };
  return controls;
}

// Only the dialogs listed here have a built-in caption. Any other dialog gets an empty caption
// unless the loaded resources supply one.
const std::map<int, std::string_view>& own_captions() {
  static const std::map<int, std::string_view> captions = {
      {kDialogTaskSelection, "ﾀｽｸ選択画面"},
      {kDialogEtherTasks, "実行中TCP-IP一覧表示"},
      {kDialogSearch, "自動接続状態画面"},
  };
  return captions;
}

// The texts above are written as UTF-8 here and handed out in the resource
// code page, as a resource file holds them.
template <typename Key>
std::string own_text(const std::map<Key, std::string_view>& table, const Key& id) {
  // A missing key returns an empty string rather than failing, so callers cannot tell an absent
  // text from an empty one.
  const auto it = table.find(id);
  if (it == table.end()) return {};
  // The tables stay UTF-8, and each call builds a new 8-bit string in the resource code page.
  return platform::utf8_to_cp932_lossy(it->second);
}

// Map iteration is in ascending key order, so the returned keys are sorted and hold no duplicates.
template <typename Key>
std::vector<Key> keys_of(const std::map<Key, std::string_view>& table) {
  std::vector<Key> keys;
  for (const auto& entry : table) keys.push_back(entry.first);
  return keys;
}

}  // namespace

// Wraps CResDll so the header only has to declare Loader and need not include the resource
// library.
struct CommandResources::Loader {
  plcresources::CResDll library;
};

// The loader is made with the first load: most calls open no window, and
// making it looks up the program's folder.
CommandResources::CommandResources() = default;
// Defaulted here because Loader is complete only in this file, and unique_ptr must see the full
// type to destroy it.
CommandResources::~CommandResources() = default;

// The first call makes the loader. Later calls reuse it and call Load again with the same base
// name for the given record.
void CommandResources::load(const plclink::OpenRecord& record) {
  if (!loader_) loader_ = std::make_unique<Loader>();
  loader_->library.Load(&record, kResourceBaseName);
}

// The built-in text is converted before the lookup and handed to load_string as its fallback, even
// when the resources have the string.
std::string command_string(int id) {
  return plcresources::load_string(id, own_text(own_strings(), id));
}

std::string own_command_string(int id) { return own_text(own_strings(), id); }

// A loaded module that lacks this control falls through to the built-in table, so a resource file
// missing some controls still shows text for them.
std::string dialog_text(int dialog, int control) {
  if (const auto module = plcresources::current_resources()) {
    if (auto text = module->control_text(dialog, control)) return std::move(*text);
  }
  return own_text(own_controls(), ControlKey{dialog, control});
}

std::string dialog_caption(int dialog) {
  if (const auto module = plcresources::current_resources()) {
    if (auto text = module->dialog_caption(dialog)) return std::move(*text);
  }
  return own_text(own_captions(), dialog);
}

std::vector<int> own_string_ids() { return keys_of(own_strings()); }
std::vector<std::pair<int, int>> own_control_keys() { return keys_of(own_controls()); }
std::vector<int> own_caption_dialogs() { return keys_of(own_captions()); }

// Maps kControlFixedText to -1; every other control id is passed through unchanged.
std::string progress_control_text(int control) {
  // The unnumbered static text is -1 in the resource files.
  return dialog_text(kProgressDialogId, control == kControlFixedText ? -1 : control);
}

}  // namespace plccmd
