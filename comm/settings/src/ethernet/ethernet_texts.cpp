/*
 * Holds the Ethernet dialogs' built-in texts in three lookup tables: strings by id, window
 * captions by dialog number, and control labels by dialog and control together. Each table is a
 * function-local static std::map, built once on the first call, whose values view string literals,
 * so a returned view stays valid for the whole run. All three lookups go through find_in, which
 * turns a miss into an empty view; that empty result is how a caller learns there is no built-in
 * text.
 */
#include "ethernet/ethernet_texts.h"

#include <map>
#include <utility>

#include "dialogs/control_ids.h"
#include "ethernet/ethernet_ids.h"
#include "runner/network_kinds.h"

namespace commsetup {
namespace {

// Serves both the int-keyed and the pair-keyed maps, since it needs only find, end and a mapped
// type convertible to std::string_view.
template <typename Map, typename Key>
std::string_view find_in(const Map& table, const Key& key) {
  const auto it = table.find(key);
  // A default std::string_view has size zero, so a missing key and an empty entry would look the
  // same to the caller; no entry here is empty.
  return it == table.end() ? std::string_view{} : it->second;
}

}  // namespace

std::string_view ethernet_own_string(int id) {
  // If two entries shared a key, the initializer-list constructor would keep the first and drop
  // the second, so each id here must be distinct. kStrSkippedDestinations (42) shares this map
  // with the 57355-range ids, so a new own id must not reuse 42.
  static const std::map<int, std::string_view> strings = {
      {kStrColumnTitle, "ﾀｲﾄﾙ"},
      {kStrColumnOwnPort, "自ﾎﾟｰﾄNo."},
      {kStrColumnOwnStation, "自局番"},
      {kStrColumnDestAddress, "相手先 IP ｱﾄﾞﾚｽ"},
      {kStrColumnDestPort, "相手先ﾎﾟｰﾄNo."},
      {kStrColumnDestStation, "相手先局番"},
      {kStrColumnUpdateTime, "更新時刻"},
      {kStrColumnTimeout, "通信ﾀｲﾑｱｳﾄ"},
      {kStrColumnUnit, "IPUNITﾕﾆｯﾄ"},
      {kStrUnitUsed, "使う"},
      {kStrUnitNotUsed, "使わない"},
      {kStrColumnComputerPort, "ｺﾝﾋﾟｭｰﾀﾎﾟｰﾄNo."},
      {kStrColumnConnectTimeout, "接続ﾀｲﾑｱｳﾄ"},
      {kStrPortLabel, "ﾎﾟｰﾄNo."},
      {kStrFirstPortLabel, "先頭ﾎﾟｰﾄNo."},
      {kStrSkippedDestinations, "相手先一覧の局番が範囲外または重複している行を読み飛ばしました。"},
  };
  return find_in(strings, id);
}

std::string_view ethernet_own_caption(int dialog) {
  // Dialogs 165 and 164 get the same caption, and so do the remote and local dialogs; dialogs 163,
  // 174 and 168 each have a caption of their own.
  static const std::map<int, std::string_view> captions = {
      {kDialogEtherList, "Ethernet設定登録一覧"},
      {kDialogEtherEdit, "Ethernet通信設定"},
      {kDialogEthernet, "Ethernet通信設定"},
      {kDialogEthernetRemote, "Ethernet通信設定(TAVRO)"},
      {kDialogEtherDetail, "Ethernet詳細設定"},
      {kDialogEthernetLocal, "Ethernet通信設定(TAVRO)"},
      {kDialogEtherDest, "相手先登録"},
  };
  // A dialog number with no entry, such as any dialog outside this table, gives an empty view.
  return find_in(captions, dialog);
}

std::string_view ethernet_own_control(int dialog, int control) {
  using Key = std::pair<int, int>;
  // Keys compare as std::pair does, dialog first and then control, so kIdOk and kIdCancel get
  // separate labels in each dialog. Entries exist for labels, range texts, group titles and
  // buttons; edits such as kIdSetOwnAddress, the list view, kIdDetailSlider and kIdDetailCount
  // have none, so their lookups return empty.
  static const std::map<Key, std::string_view> controls = {
      // Dialog 163.
      {{kDialogEtherList, kIdOk}, "選択(&S)"},
      {{kDialogEtherList, kIdCancel}, "閉じる(&C)"},
      {{kDialogEtherList, kIdListAdd}, "追加(&A)..."},
      {{kDialogEtherList, kIdListChange}, "変更(&H)..."},
      {{kDialogEtherList, kIdListDelete}, "削除(&D)"},
      // Dialog 165.
      {{kDialogEtherEdit, kIdEditTitleLabel}, "ﾀｲﾄﾙ:"},
      {{kDialogEtherEdit, kIdEditUseUnit}, "IPUNITﾕﾆｯﾄを使用する"},
      {{kDialogEtherEdit, kIdEditOwnPortLabel}, "ﾎﾟｰﾄNo:"},
      {{kDialogEtherEdit, kIdEditOwnPortRange}, "（ 0, 1025 - 32767 )"},
      {{kDialogEtherEdit, kIdEditOwnStationLabel}, "局番:"},
      {{kDialogEtherEdit, kIdEditOwnStationRange}, "( 1 - 64 )"},
      {{kDialogEtherEdit, kIdEditDestAddressLabel}, "IPｱﾄﾞﾚｽ:"},
      {{kDialogEtherEdit, kIdEditDestPortLabel}, "ﾎﾟｰﾄNo:"},
      {{kDialogEtherEdit, kIdEditDestPortRange}, "（ 1 - 32767 )"},
      {{kDialogEtherEdit, kIdEditDestStationLabel}, "局番:"},
      {{kDialogEtherEdit, kIdEditDestStationRange}, "( 1 - 64 )"},
      {{kDialogEtherEdit, kIdEditTimeoutLabel}, "ﾀｲﾑｱｳﾄ:"},
      {{kDialogEtherEdit, kIdEditConnectTimeoutLabel}, "接続ﾀｲﾑｱｳﾄ:"},
      {{kDialogEtherEdit, kIdEditOwnGroup}, "ｺﾝﾋﾟｭｰﾀ"},
      {{kDialogEtherEdit, kIdEditDestGroup}, "相手先"},
      // Dialog 164.
      {{kDialogEthernet, kIdSetTitleLabel}, "ﾀｲﾄﾙ:"},
      {{kDialogEthernet, kIdSetUseUnit}, "IPUNITﾕﾆｯﾄを使用する"},
      {{kDialogEthernet, kIdSetOwnGroup}, "ｺﾝﾋﾟｭｰﾀ"},
      {{kDialogEthernet, kIdSetAutoAddress}, "IPｱﾄﾞﾚｽを自動的に取得する"},
      {{kDialogEthernet, kIdSetOwnAddressLabel}, "IPｱﾄﾞﾚｽ:"},
      {{kDialogEthernet, kIdSetOwnPortLabel}, "ﾎﾟｰﾄNo:"},
      {{kDialogEthernet, kIdSetOwnPortRange}, "（ 0, 1025 - 32767 )"},
      {{kDialogEthernet, kIdSetOwnStationLabel}, "局番:"},
      {{kDialogEthernet, kIdSetOwnStationRange}, "( 1 - 64 )"},
      {{kDialogEthernet, kIdSetDestGroup}, "相手先"},
      {{kDialogEthernet, kIdSetDestAddressLabel}, "IPｱﾄﾞﾚｽ:"},
      {{kDialogEthernet, kIdSetDestPortLabel}, "ﾎﾟｰﾄNo:"},
      {{kDialogEthernet, kIdSetDestPortRange}, "（ 1 - 32767 )"},
      {{kDialogEthernet, kIdSetDestStationLabel}, "局番:"},
      {{kDialogEthernet, kIdSetDestStationRange}, "( 1 - 64 )"},
      {{kDialogEthernet, kIdSetTimeoutLabel}, "通信ﾀｲﾑｱｳﾄ(秒):"},
      {{kDialogEthernet, kIdSetConnectTimeoutLabel}, "接続ﾀｲﾑｱｳﾄ(秒):"},
      {{kDialogEthernet, kIdSetList}, "登録一覧(&L)..."},
      {{kDialogEthernet, kIdSetAddToList}, "登録に追加(&A)"},
      {{kDialogEthernet, kIdOk}, "&OK"},
      {{kDialogEthernet, kIdCancel}, "ｷｬﾝｾﾙ(&C)"},
      {{kDialogEthernet, kIdSetInitialise}, "初期化(&I)"},
      {{kDialogEthernet, kIdSetBrowse}, "参照(&R)..."},
      {{kDialogEthernet, kIdSetTransfer}, "他の通信ﾎﾟｰﾄ"},
      {{kDialogEthernet, kIdSetTransferLabel}, "へ転送する"},
      {{kDialogEthernet, kIdSetTransferSettings}, "転送設定"},
      // Dialog 169.
      {{kDialogEthernetRemote, kIdRemoteAutoAddress}, "IPｱﾄﾞﾚｽを自動的に取得する"},
      {{kDialogEthernetRemote, kIdRemoteAddressLabel}, "ｺﾝﾋﾟｭｰﾀIPｱﾄﾞﾚｽ:"},
      {{kDialogEthernetRemote, kIdOk}, "&OK"},
      {{kDialogEthernetRemote, kIdCancel}, "ｷｬﾝｾﾙ(&C)"},
      {{kDialogEthernetRemote, kIdRemoteDetail}, "詳細設定(&D)"},
      // Dialog 166.
      {{kDialogEthernetLocal, kIdMultiOwnGroup}, "ｺﾝﾋﾟｭｰﾀ"},
      {{kDialogEthernetLocal, kIdMultiAutoAddress}, "IPｱﾄﾞﾚｽを自動的に取得する"},
      {{kDialogEthernetLocal, kIdMultiAddressLabel}, "IPｱﾄﾞﾚｽ:"},
      {{kDialogEthernetLocal, kIdMultiPortRange}, "（ 0, 1025 - 32704 )"},
      {{kDialogEthernetLocal, kIdMultiStationLabel}, "局番:"},
      {{kDialogEthernetLocal, kIdMultiStationRange}, "( 1 - 64 )"},
      {{kDialogEthernetLocal, kIdMultiLinkUnit}, "ﾘﾝｸﾕﾆｯﾄの局番を使用する"},
      {{kDialogEthernetLocal, kIdMultiSingleGroup}, "相手先"},
      {{kDialogEthernetLocal, kIdMultiSingleUseUnit}, "IPUNITﾕﾆｯﾄを使用する"},
      {{kDialogEthernetLocal, kIdMultiSingleAddressLabel}, "IPｱﾄﾞﾚｽ:"},
      {{kDialogEthernetLocal, kIdMultiSinglePortLabel}, "ﾎﾟｰﾄNo:"},
      {{kDialogEthernetLocal, kIdMultiSinglePortRange}, "( 1 - 32767 )"},
      {{kDialogEthernetLocal, kIdMultiSingleStationLabel}, "局番:"},
      {{kDialogEthernetLocal, kIdMultiSingleStationRange}, "( 1 - 64 )"},
      {{kDialogEthernetLocal, kIdMultiAdd}, "追加(&A)"},
      {{kDialogEthernetLocal, kIdMultiChange}, "変更(&N)"},
      {{kDialogEthernetLocal, kIdMultiDelete}, "削除(&D)"},
      {{kDialogEthernetLocal, kIdMultiTimeoutLabel}, "通信ﾀｲﾑｱｳﾄ(秒):"},
      {{kDialogEthernetLocal, kIdMultiConnectTimeoutLabel}, "接続ﾀｲﾑｱｳﾄ(秒):"},
      {{kDialogEthernetLocal, kIdOk}, "&OK"},
      {{kDialogEthernetLocal, kIdCancel}, "ｷｬﾝｾﾙ(&C)"},
      {{kDialogEthernetLocal, kIdMultiInitialise}, "初期化(&I)"},
      // Dialog 168.
      {{kDialogEtherDest, kIdTargetUseUnit}, "IPUNITﾕﾆｯﾄを使う"},
      {{kDialogEtherDest, kIdTargetStationLabel}, "局番 :"},
      {{kDialogEtherDest, kIdTargetStationRange}, "( 1-64 )"},
      {{kDialogEtherDest, kIdTargetAddressLabel}, "IPｱﾄﾞﾚｽ :"},
      {{kDialogEtherDest, kIdTargetPortLabel}, "ﾎﾟｰﾄNo. :"},
      {{kDialogEtherDest, kIdTargetPortRange}, "( 1-32767 )"},
      {{kDialogEtherDest, kIdTargetComputerPortLabel}, "ｺﾝﾋﾟｭｰﾀﾎﾟｰﾄNo. :"},
      {{kDialogEtherDest, kIdOk}, "&OK"},
      {{kDialogEtherDest, kIdCancel}, "ｷｬﾝｾﾙ(&C)"},
      // Dialog 174.
      {{kDialogEtherDetail, kIdDetailSwitch}, "PLC局番毎に通信ﾓｼﾞｭｰﾙを実行させる"},
      {{kDialogEtherDetail, kIdDetailRemark}, "（通信ﾊﾟﾌｫｰﾏﾝｽは高くなるが、ﾒﾓﾘ消費量が上がる。）"},
      {{kDialogEtherDetail, kIdDetailCountLabel}, "局分通信ﾓｼﾞｭｰﾙを実行させる。"},
      {{kDialogEtherDetail, kIdDetailLowMemory}, "ﾒﾓﾘ消費量少"},
      {{kDialogEtherDetail, kIdDetailLowSpeed}, "通信ﾊﾟﾌｫｰﾏﾝｽ低"},
      {{kDialogEtherDetail, kIdDetailHighMemory}, "ﾒﾓﾘ消費量多"},
      {{kDialogEtherDetail, kIdDetailHighSpeed}, "通信ﾊﾟﾌｫｰﾏﾝｽ高"},
      {{kDialogEtherDetail, kIdDetailNote}, "＜TAVROのVer2.4以上から有効です＞"},
      {{kDialogEtherDetail, kIdOk}, "&OK"},
      {{kDialogEtherDetail, kIdCancel}, "ｷｬﾝｾﾙ(&C)"},
      {{kDialogEtherDetail, kIdDetailHelp}, "ﾍﾙﾌﾟ(&H)"},
  };
  // Builds the pair key from both arguments: (kDialogEtherList, kIdListView) has no entry and
  // returns an empty view, while (kDialogEtherEdit, kIdSetOwnGroup) finds the edit dialog's group
  // title because kIdSetOwnGroup equals kIdEditOwnGroup.
  return find_in(controls, Key{dialog, control});
}

}  // namespace commsetup
