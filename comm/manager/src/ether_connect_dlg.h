// CEtherConnectDlg: the progress dialog (dialog 102) that the Ethernet and
// modem lines show while they connect. Its state (the text shown, the
// cancelled flag) lives here; the display goes through ConnectDialogView,
// whose default shows nothing, so that the manager runs without a display.
// Cancel only sets the flag: the waiting code polls it and ends the wait.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "plcresources/dlg_font.h"

namespace commmanager {

inline constexpr int kConnectDialogId = 102;
inline constexpr int kConnectCancelId = 2;
inline constexpr int kConnectTextId = 1000;  // the text the waiting code sets
inline constexpr int kConnectEditId = 1006;
inline constexpr int kConnectFixedTextId = -1;  // "connecting, please wait"

class ConnectDialogView : public plcresources::FontDialog {
 public:
  int control_id() const override { return 0; }
  virtual void show(std::string_view caption, std::string_view fixed_text) = 0;
  virtual void set_text(int control_id, std::string_view text) = 0;
  virtual void refresh() = 0;
  virtual void close() = 0;
};

std::unique_ptr<ConnectDialogView> make_headless_connect_view();

class CEtherConnectDlg {
 public:
  explicit CEtherConnectDlg(std::unique_ptr<ConnectDialogView> view = make_headless_connect_view());
  ~CEtherConnectDlg();

  // Shows the dialog with the texts of the current resources, in the
  // dialog font of the application (`font` holds one only for English).
  void Create(const plcresources::CDlgFont& font);
  void SetText(std::string_view text);
  // The Cancel button: sets the flag and refreshes; the dialog stays.
  void OnCancel();
  bool cancelled() const { return cancelled_; }
  const std::string& text() const { return text_; }
  void Destroy();

 private:
  std::unique_ptr<ConnectDialogView> view_;
  std::string text_;
  bool cancelled_ = false;
  bool shown_ = false;
};

}  // namespace commmanager
