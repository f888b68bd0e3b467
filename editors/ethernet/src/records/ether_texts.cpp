/*
 * Supplies lanevents' identity with its built-in message texts, the list settings for the station
 * file, the six state captions, and the value lists of the drop-down boxes.
 */
#include "records/ether_texts.h"

#include <algorithm>

#include "csvexport/csv_file_out.h"
#include "editorshared/ui_texts.h"
#include "settingsfiles/file_names.h"

namespace lanevents {

const editorshared::EditorIdentity& identity() {
  // Built once, on the first call, and shared by all later callers.
  static const editorshared::EditorIdentity id{
      kProgram, kCaption,
      editorshared::settings_editor_texts(
          "Ethernet",
          {"ｺﾝﾋﾟｭｰﾀﾎﾟｰﾄNo.が重複しています。", "受信回線数分のﾎﾟｰﾄNo.を設定してください。",
           "全体設定の受信ﾎﾟｰﾄNo.とｺﾝﾋﾟｭｰﾀﾎﾟｰﾄNo.が重複しています。",
           "情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。",
           "受信ﾎﾟｰﾄNo.は既に登録されています。", "受信ﾎﾟｰﾄNo.は64個まで登録できます。"})};
  return id;
}

// max_lines and fixed_lines are both kEtherStationMax and add_step is 0, so the list keeps a fixed
// number of station lines.
editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kEtherStations;
  setup.design_caption = kCaption;
  setup.max_lines = settingsfiles::kEtherStationMax;
  setup.add_step = 0;
  setup.blank_records_when_missing = false;
  setup.general_size = sizeof(EtherGeneralRecord);
  setup.fixed_lines = settingsfiles::kEtherStationMax;
  setup.csv_kind = csvexport::kind::kEtherStations;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadEtherText";
  setup.update_procedure = "fncUpdateEtherText";
  return setup;
}

// The captions are copied in kDesign's order, which is the order StateCaptions documents.
StateCaptions state_captions(const editorshared::EditorSession& session) {
  static constexpr const char* kDesign[] = {"する",     "無",     "通知する",
                                            "使用する", "IPUNIT", "受信する"};
  const std::vector<std::string> given = session.captions("EventFlag", kDesign);
  StateCaptions captions;
  std::copy(given.begin(), given.end(), captions.begin());
  return captions;
}

// Both ends are inclusive; the list is empty when first is greater than last.
std::vector<int> numbers(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

namespace {
// Includes last when a step lands on it: 15 to 60 by 5 adds 10 values.
void add_steps(std::vector<int>& values, int first, int last, int step) {
  for (int v = first; v <= last; v += step) values.push_back(v);
}
}  // namespace

// 10 + 10 + 14 + 15 values, making 49.
std::vector<int> comm_timeouts() {
  std::vector<int> values = numbers(1, 10);
  add_steps(values, 15, 60, 5);
  add_steps(values, 70, 200, 10);
  add_steps(values, 250, 950, 50);
  return values;
}

std::vector<int> connect_timeouts() {
  std::vector<int> values = numbers(1, 10);
  for (int v : {15, 20, 25, 30, 40, 50, 60, 90, 120, 150, 180}) values.push_back(v);
  return values;
}

// 30 + 13 values, making 43.
std::vector<int> permit_waits() {
  std::vector<int> values = numbers(1, 30);
  add_steps(values, 35, 95, 5);
  return values;
}

}  // namespace lanevents
