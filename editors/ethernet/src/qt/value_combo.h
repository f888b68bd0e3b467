// A drop-down list of numbers that shows a stored number outside its
// values as it is, as an extra item at its end, until another is chosen.
#pragma once

#include <QComboBox>
#include <functional>
#include <vector>

namespace lanevents {

QComboBox* value_combo(QWidget* parent, const QString& name, const std::vector<int>& values,
                       std::function<void(int)> chosen);
void show_value(QComboBox* combo, int value);

}  // namespace lanevents
