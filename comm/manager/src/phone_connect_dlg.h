// CPhoneConnectDlg: the progress dialog (dialog 132) a modem line shows
// while it dials. Its state (the texts shown, the cancelled flag) lives
// here; the display goes through PhoneDialogView, whose default shows
// nothing, so that the manager runs without a display. Cancel only sets
// the flag: the dial polls it between its reads and stops the modem.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "plcresources/dlg_font.h"

namespace commmanager {

inline constexpr int kPhoneDialogId = 132;
inline constexpr int kPhoneCancelId = 2;
inline constexpr int kPhoneNumberTextId = 1004;  // the number dialled and string 131
inline constexpr int kPhoneCancelEditId = 1006;  // shows the cancelled flag
inline constexpr int kPhoneStateTextId = 1007;   // string 130, then 134 on a cancel
inline constexpr int kDiallingString = 130;
inline constexpr int kBeingCalledString = 131;
inline constexpr int kCancelAcceptedString = 134;

class PhoneDialogView : public plcresources::FontDialog {
 public:
  int control_id() const override { return 0; }
  virtual void show(std::string_view caption) = 0;
  virtual void set_text(int control_id, std::string_view text) = 0;
  virtual void hide(int control_id) = 0;
  virtual void refresh() = 0;
  virtual void close() = 0;
};

std::unique_ptr<PhoneDialogView> make_headless_phone_view();

class CPhoneConnectDlg {
 public:
  explicit CPhoneConnectDlg(std::unique_ptr<PhoneDialogView> view = make_headless_phone_view());
  ~CPhoneConnectDlg();
  CPhoneConnectDlg(const CPhoneConnectDlg&) = delete;
  CPhoneConnectDlg& operator=(const CPhoneConnectDlg&) = delete;

  // Shows the dialog for dialling `dial` with the texts of the current
  // resources, in the dialog font of the application (`font` holds one
  // only for English).
  void Create(const plcresources::CDlgFont& font, std::string_view dial);
  // The Cancel button: sets the flag and refreshes; the dialog stays.
  void OnCancel();
  bool cancelled() const { return cancelled_; }
  // After a cancel: the Cancel button goes and string 134 shows.
  void ShowCancelAccepted();
  void Destroy();

  const std::string& number_text() const { return number_text_; }
  const std::string& state_text() const { return state_text_; }
  bool shown() const { return shown_; }

 private:
  void set_text(int control_id, std::string text, std::string& kept);

  std::unique_ptr<PhoneDialogView> view_;
  std::string number_text_;
  std::string state_text_;
  bool cancelled_ = false;
  bool shown_ = false;
};

}  // namespace commmanager
