#include "box_language.h"

#include <QAbstractButton>

namespace plcresources {

namespace {

constexpr int kJapanese = 0;

}  // namespace

void set_box_language(QMessageBox& box, int language) {
  if (language != kJapanese) return;
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } names[] = {
      {QMessageBox::Ok, "OK"},
      {QMessageBox::Yes, "はい(&Y)"},
      {QMessageBox::No, "いいえ(&N)"},
      {QMessageBox::Cancel, "ｷｬﾝｾﾙ"},
  };
  for (const auto& n : names) {
    if (QAbstractButton* b = box.button(n.button)) b->setText(QString::fromUtf8(n.text));
  }
}

}  // namespace plcresources
