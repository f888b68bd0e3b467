/*
 * Looks up the library's texts in layers. The language resources loaded through plcresources come
 * first, then the own Japanese tables here, then the Ethernet part's own tables. Own text is
 * written as UTF-8 and converted with utf8_to_cp932_lossy before it is returned. The three tables
 * are function-local statics, built on first use and never changed. own_text turns a missing key
 * into an empty string, and every caller treats empty as "not found", so an own entry could never
 * supply an empty text. control_text adds the shared dialog 0 entries as the last fallback, both
 * inside the resources and in the own table.
 */
#include "frame/texts.h"

#include <map>
#include <string_view>
#include <utility>

#include "dialogs/control_ids.h"
#include "ethernet/ethernet_texts.h"
#include "platform/text.h"
#include "plcresources/resource_module.h"
#include "route/hierarchy_dialog.h"
#include "route/station_dialog.h"
#include "runner/network_kinds.h"

namespace commsetup {
namespace {

// The library's own texts, the model of every language's resources;
// written as UTF-8 here and handed out in the resource code page.
const std::map<int, std::string_view>& own_strings() {
  // Built once, on the first call; C++ runs this initialisation only once even if several threads
  // call at the same time. Keys are SettingsString ids and ids from the station and route headers.
  static const std::map<int, std::string_view> strings = {
      {kStrTitle, "通信設定"},
      {kStrUsbModel, "USB"},
      {kStrLabelUsb, "USB"},
      {kStrLabelNoConnection, "接続無"},
      {kStrLabelModem, "ﾓﾃﾞﾑ"},
      {kStrLabelBoardH, "ZIRADA-R"},
      {kStrLabelBoardP, "VIVEVU-V"},
      {kStrLabelEthernet, "Ethernet"},
      {kStrLabelRs232c, "RS232C"},
      {kStrLabelVolka, "VOLKA(RS232C)"},
      {kStrLabelEthernetLocal, "Ethernet(ﾛｰｶﾙ)"},
      {kStrLabelEthernetRemote, "Ethernet(ﾘﾓｰﾄ)"},
      // The station and route dialogs.
      {kStrStationMultiDrop, "局番(1-99)："},
      {kStrStationRoute, "局番(1-63)："},
      {kStrStationHierarchy, "局番(1-64)："},
      {kStrStationOwnOnly, "局番(自局0のみ)："},
      {kStrSetInRange, "の範囲で設定して下さい。"},
      {kStrStationTitle, "通信局指定"},
      {kStrHierarchyTitle, "ZIRADA-R階層設定"},
  };
  return strings;
}

// Captions keyed by dialog id. dialog_caption reaches this table only when no resource module is
// loaded or the module has no caption for the dialog.
const std::map<int, std::string_view>& own_captions() {
  static const std::map<int, std::string_view> captions = {
      {kDialogTransfer, "転送設定"},
      {kDialogRunel, "RUNEL送信局設定"},
      {kStationDialogId, "通信局指定"},
      {kHierarchyDialogId, "ZIRADA-R設定"},
      {kLevelDialogId, "階層"},
      {kIpunitRouteDialogId, "ﾙｰﾄ設定"},
  };
  return captions;
}

using ControlKey = std::pair<int, int>;

// Keyed by (dialog id, control id); std::pair compares the dialog first, then the control. Dialog
// 0 holds the texts every parameter dialog shares.
const std::map<ControlKey, std::string_view>& own_controls() {
  static const std::map<ControlKey, std::string_view> controls = {
      // Shared by the parameter dialogs.
      {{0, kIdOk}, "OK"},
      {{0, kIdCancel}, "ｷｬﾝｾﾙ"},
      {{0, kIdHelp}, "ﾍﾙﾌﾟ(&H)"},
      {{0, kIdNetworkLabel}, "ﾈｯﾄﾜｰｸ"},
      {{0, kIdInitialise}, "初期化(&I)"},
      {{0, kIdTimeoutLabel}, "ﾀｲﾑｱｳﾄ"},
      {{0, kIdTimeoutUnit}, "秒"},
      // Dialog 130.
      {{kDialogSerial, kIdPortLabel}, "通信ﾎﾟｰﾄ"},
      {{kDialogSerial, kIdBaudLabel}, "通信速度"},
      {{kDialogSerial, kIdDataGroup}, "ﾃﾞｰﾀ長"},
      {{kDialogSerial, kIdData7}, "7 bit"},
      {{kDialogSerial, kIdData8}, "8 bit"},
      {{kDialogSerial, kIdStopGroup}, "ｽﾄｯﾌﾟﾋﾞｯﾄ"},
      {{kDialogSerial, kIdStop1}, "1 bit"},
      {{kDialogSerial, kIdStop2}, "2 bit"},
      {{kDialogSerial, kIdParityGroup}, "ﾊﾟﾘﾃｨ"},
      {{kDialogSerial, kIdParityNone}, "なし"},
      {{kDialogSerial, kIdParityOdd}, "奇数"},
      {{kDialogSerial, kIdParityEven}, "偶数"},
      {{kDialogSerial, kIdParityZero}, "0"},
      {{kDialogSerial, kIdAutoGroup}, "自動設定"},
      {{kDialogSerial, kIdAutoData}, "ﾃﾞｰﾀ長"},
      {{kDialogSerial, kIdAutoParity}, "ﾊﾟﾘﾃｨ"},
      {{kDialogSerial, kIdAutoBaud}, "通信速度"},
      {{kDialogSerial, kIdLineTimeoutLabel}, "回線ﾀｲﾑｱｳﾄ"},
      {{kDialogSerial, kIdLineTimeoutUnit}, "秒"},
      {{kDialogSerial, kIdInitCommandLabel}, "初期化ｺﾏﾝﾄﾞ"},
      {{kDialogSerial, kIdDialGroup}, "ﾀﾞｲﾔﾙ"},
      {{kDialogSerial, kIdDialPulse}, "ﾊﾟﾙｽ"},
      {{kDialogSerial, kIdDialTone}, "ﾄｰﾝ"},
      {{kDialogSerial, kIdDialOther}, "その他"},
      {{kDialogSerial, kIdTransferGroup}, "転送"},
      {{kDialogSerial, kIdTransferCheck}, "他の通信ﾎﾟｰﾄ"},
      {{kDialogSerial, kIdTransferButton}, "転送設定"},
      {{kDialogSerial, kIdFixedNote1}, "OK選択時は、自動的に"},
      {{kDialogSerial, kIdFixedNote2}, "ﾃﾞｰﾀ長8bit、ｽﾄｯﾌﾟﾋﾞｯﾄ1bitに"},
      {{kDialogSerial, kIdFixedNote3}, "設定されます。"},
      // Dialog 170.
      {{kDialogFixedSerial, kIdPortLabel}, "通信ﾎﾟｰﾄ"},
      {{kDialogFixedSerial, kIdFixed19200}, "19200 bps"},
      {{kDialogFixedSerial, kIdFixed9600}, "9600 bps"},
      {{kDialogFixedSerial, kIdFixedData}, "8bit 固定"},
      {{kDialogFixedSerial, kIdFixedStop}, "1bit 固定"},
      {{kDialogFixedSerial, kIdFixedParity}, "奇数 固定"},
      // Dialog 152.
      {{kDialogBoard, kIdBoardLabel}, "ﾎﾞｰﾄﾞ番号"},
      {{kDialogBoard, kIdSegmentLabel}, "ｾｸﾞﾒﾝﾄｱﾄﾞﾚｽ"},
      {{kDialogBoard, kIdInterruptLabel}, "割込み番号"},
      {{kDialogBoard, kIdBoardTimeoutLabel}, "ﾀｲﾑｱｳﾄ(秒)"},
      {{kDialogBoard, kIdBoardInitialise}, "初期化(&I)"},
      // Dialog 185.
      {{kDialogUsb, kIdUsbModelLabel}, "機種"},
      // Dialog 183.
      {{kDialogRunel, kIdSlotLabel}, "RUNELﾕﾆｯﾄ ｽﾛｯﾄNo."},
      {{kDialogRunel, kIdAxisLabel}, "ｻｰﾎﾞｱﾝﾌﾟ 軸"},
      // Dialog 102.
      {{kDialogTransfer, kIdOtherPlc}, "他局PLCへ転送"},
      {{kDialogTransfer, kIdConnectedPortLabel}, "接続ﾎﾟｰﾄ"},
      {{kDialogTransfer, kIdViaGroup}, "経由"},
      {{kDialogTransfer, kIdViaRouteLabel}, "ﾙｰﾄ番号"},
      {{kDialogTransfer, kIdViaStationLabel}, "局番"},
      {{kDialogTransfer, kIdDestGroup}, "転送先"},
      {{kDialogTransfer, kIdDestRouteLabel}, "ﾙｰﾄ番号"},
      {{kDialogTransfer, kIdDestStationLabel}, "局番"},
      // The station and route dialogs.
      {{kStationDialogId, 1068}, "自局"},
      {{kStationDialogId, 1069}, "VOLKA"},
      {{kStationDialogId, 1070}, "ﾙｰﾄ(QORNET/IPUNIT)"},
      {{kStationDialogId, 1073}, "ZIRADA-R(CPU)"},
      {{kStationDialogId, 1074}, "ZIRADA-R (ﾘﾝｸﾕﾆｯﾄ)"},
      {{kStationDialogId, kIdLevels}, "階層(&L)"},
      {{kStationDialogId, kIdViaCpu}, "設定(&S)..."},
      {{kStationDialogId, kIdViaUnit}, "設定(&T)..."},
      {{kStationDialogId, kIdOtherTask}, "他のﾈｯﾄﾜｰｸ設定を参照(&R)..."},
      {{kLevelDialogId, kIdLevelRead}, "読み出し(&R)"},
      {{kLevelDialogId, kIdLevelClear}, "クリア(&C)"},
      {{kLevelDialogId, kIdCancel}, "閉じる"},
      {{kHierarchyDialogId, kIdStationGroup}, "局番選択"},
      {{kHierarchyDialogId, kIdConfirm}, "確定(&S)"},
      {{kHierarchyDialogId, kIdNext}, "次へ(&N) >>"},
      {{kIpunitRouteDialogId, kIdNoRoute}, "ﾙｰﾄを使用しない"},
      {{kIpunitRouteDialogId, kIdUseRoute}, "ﾙｰﾄ"},
  };
  return controls;
}

// Serves both key kinds: an int for strings and captions, a ControlKey for controls. A miss
// returns empty without converting anything; a hit is converted from UTF-8 to the resource code
// page.
template <typename Map, typename Key>
std::string own_text(const Map& table, const Key& key) {
  const auto it = table.find(key);
  if (it == table.end()) return {};
  return platform::utf8_to_cp932_lossy(it->second);
}

}  // namespace

// Unlike the other two lookups, the own text is found first. It is then passed to load_string as
// its second argument, and it is empty when neither own table has the id.
std::string settings_string(int id) {
  std::string own = own_text(own_strings(), id);
  // Only ids missing from the own table reach the Ethernet table, so an id present in both gets
  // the own text.
  if (own.empty()) own = platform::utf8_to_cp932_lossy(ethernet_own_string(id));
  return plcresources::load_string(id, own);
}

std::string dialog_caption(int dialog) {
  // A caption from the loaded resources is returned as it comes; only the own texts go through the
  // code-page conversion.
  if (const auto module = plcresources::current_resources()) {
    if (auto text = module->dialog_caption(dialog)) return std::move(*text);
  }
  // The own table is tried, then the Ethernet table; the result is empty when neither has the
  // dialog.
  std::string own = own_text(own_captions(), dialog);
  if (own.empty()) own = platform::utf8_to_cp932_lossy(ethernet_own_caption(dialog));
  return own;
}

std::string control_text(int dialog, int control) {
  if (const auto module = plcresources::current_resources()) {
    // Example: control_text(kDialogSerial, kIdOk) first asks the resources for that exact pair,
    // then for (0, kIdOk).
    if (auto text = module->control_text(dialog, control)) return std::move(*text);
    // [Dialog 0] holds the texts every dialog shares (OK, Cancel, Help).
    if (auto text = module->control_text(0, control)) return std::move(*text);
  }
  // Without resources, or when they had neither entry, the own table is tried for the exact
  // (dialog, control) pair.
  std::string own = own_text(own_controls(), ControlKey{dialog, control});
  if (!own.empty()) return own;
  // The Ethernet table comes before the shared dialog 0 entry, so an Ethernet dialog can give its
  // own text for OK or Cancel.
  own = platform::utf8_to_cp932_lossy(ethernet_own_control(dialog, control));
  if (!own.empty()) return own;
  // Example: without resources, control_text(kDialogSerial, kIdOk) misses (kDialogSerial, kIdOk)
  // in the own table. If the Ethernet table has nothing either, it ends here with the shared "OK".
  // An id found nowhere returns empty.
  return own_text(own_controls(), ControlKey{0, control});
}

}  // namespace commsetup
