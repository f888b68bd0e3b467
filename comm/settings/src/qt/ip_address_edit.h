// `CIpAddrEdit`: an address entry of four small digit fields with dots
// between them, named by the control's id, the fields id + 5001 to
// id + 5004. The dialogs exchange the address with it as one text.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

namespace commsetup {

class CIpAddrEdit final : public QWidget {
 public:
  CIpAddrEdit(int id, QWidget* parent);

  void setText(const std::string& text);
  // The four fields joined with dots ("..." when all are empty).
  std::string text() const;
  QLineEdit* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
  int current_field() const { return current_; }
  // Puts the caret into field `index` at `caret`.
  void enter(int index, int caret);
  // Called with the text whenever a field changes by the user's hand.
  void on_edited(std::function<void(const std::string&)> edited) { edited_ = std::move(edited); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void go_to(int index, int landing);
  std::array<QLineEdit*, 4> fields_{};
  int current_ = 0;
  std::function<void(const std::string&)> edited_;
};

}  // namespace commsetup
