// The version box: the caller's icon and caption, "Version 2.80", OK.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QString>
#include <optional>

namespace editorshared {

class AboutBox : public QDialog {
 public:
  AboutBox(const QIcon& icon, const QString& caption, const std::optional<QFont>& font,
           QWidget* parent);
};

}  // namespace editorshared
