/*
 * Builds combo boxes of numbers that record, in a dynamic property, how many values they were
 * built with. show_value uses that count to drop any extra item it appended before, then appends
 * the stored number if it is not among the values. Only the user's activation reaches the chosen
 * callback, with the item's number, not its index.
 */
#include "qt/value_combo.h"

#include <QSignalBlocker>

namespace lanevents {
namespace {
constexpr const char* kListed = "listed";  // the number of values of the list
}  // namespace

QComboBox* value_combo(QWidget* parent, const QString& name, const std::vector<int>& values,
                       std::function<void(int)> chosen) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  for (const int v : values) combo->addItem(QString::number(v), v);
  combo->setProperty(kListed, static_cast<int>(values.size()));
  QObject::connect(combo, &QComboBox::activated, combo,
                   [combo, chosen = std::move(chosen)](int index) {
                     if (index >= 0) chosen(combo->itemData(index).toInt());
                   });
  return combo;
}

void show_value(QComboBox* combo, int value) {
  const QSignalBlocker blocker(combo);
  const int listed = combo->property(kListed).toInt();
  while (combo->count() > listed) combo->removeItem(combo->count() - 1);
  int index = combo->findData(value);
  if (index < 0) {
    combo->addItem(QString::number(value), value);
    index = combo->count() - 1;
  }
  combo->setCurrentIndex(index);
}

}  // namespace lanevents
