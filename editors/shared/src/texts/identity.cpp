/*
 * Builds an editor's built-in message texts in four groups, putting the settings name in front of
 * the first entry of the second group and of the fourth.
 */
#include "editorshared/identity.h"

namespace editorshared {

MessageTexts settings_editor_texts(std::string_view settings,
                                   std::vector<std::string> own_exclamations) {
  const std::string name(settings);
  MessageTexts texts{
      {"しばらくお待ちください...", "更新しました。", "前頁はありません。", "次頁はありません。"},
      {name + "設定ﾌｧｲﾙの読込に失敗しました。", "環境ﾊﾟｽの取得に失敗しました。",
       "ﾃﾞｰﾀが範囲外です。"},
      {"予測できないｴﾗｰが発生しました。"},
      {name + "設定の内容が変更されています。", "変更を保存しますか？", "変更を破棄しますか？",
       "ﾊﾞｰｼﾞｮﾝ情報が違います。", "ﾌｧｲﾙ Version", "ﾌﾟﾛｸﾞﾗﾑ Version"},
  };
  // An editor's own exclamations go after the shared ones, so the indices of the shared texts stay
  // fixed.
  for (std::string& text : own_exclamations) texts.exclamation.push_back(std::move(text));
  return texts;
}

}  // namespace editorshared
