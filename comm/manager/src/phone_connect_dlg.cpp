/*
 * Runs the dialog shown while a phone number is dialled. Create closes any open view, clears the
 * cancel flag, and shows a caption and texts from the current resources, or the defaults below
 * when those lack them. OnCancel records a cancel and, while the dialog is shown, sets the cancel
 * edit to "1". ShowCancelAccepted hides the cancel control and changes the state text. Destroy
 * closes the view only while it is shown, so the destructor's call after an earlier Destroy does
 * nothing.
 */
#include "phone_connect_dlg.h"

#include <optional>

#include "plcresources/resource_module.h"

namespace commmanager {
namespace {

// Texts of the program's own (Japanese) resources, for a resource file
// that lacks them.
constexpr std::string_view kDefaultCaption = "\x93\x64\x98\x62\x90\xDA\x91\xB1\x8F\x88\x97\x9D";
// The dialling state text falls back on the same text as the caption.
constexpr std::string_view kDefaultDialling = kDefaultCaption;
constexpr std::string_view kDefaultBeingCalled =
    "\x82\xC9\x90\xDA\x91\xB1\x92\x86\x82\xC5\x82\xB7\x81\x42";
constexpr std::string_view kDefaultCancelAccepted =
    "\xB7\xAC\xDD\xBE\xD9\x82\xF0\x8E\xF3\x82\xAF\x95\x74\x82\xAF\x82\xDC\x82\xB5\x82\xBD\x81\x42";

// A view whose every operation does nothing, so the dialog can run without a window.
class HeadlessPhoneView final : public PhoneDialogView {
 public:
  void set_font(const plcresources::DialogFont&, bool) override {}
  std::vector<plcresources::FontTarget*> child_windows() override { return {}; }
  void show(std::string_view) override {}
  void set_text(int, std::string_view) override {}
  void hide(int) override {}
  void refresh() override {}
  void close() override {}
};

}  // namespace

std::unique_ptr<PhoneDialogView> make_headless_phone_view() {
  return std::make_unique<HeadlessPhoneView>();
}

CPhoneConnectDlg::CPhoneConnectDlg(std::unique_ptr<PhoneDialogView> view)
    : view_(std::move(view)) {}

CPhoneConnectDlg::~CPhoneConnectDlg() {
  Destroy();
}

// The text is kept in a member first, so the view is handed a view of that member's storage rather
// than of a temporary.
void CPhoneConnectDlg::set_text(int control_id, std::string text, std::string& kept) {
  kept = std::move(text);
  view_->set_text(control_id, kept);
}

void CPhoneConnectDlg::Create(const plcresources::CDlgFont& font, std::string_view dial) {
  Destroy();
  cancelled_ = false;
  const auto resources = plcresources::current_resources();
  std::optional<std::string> caption =
      resources ? resources->dialog_caption(kPhoneDialogId) : std::nullopt;
  view_->show(caption ? *caption : std::string(kDefaultCaption));
  font.Apply(view_.get(), /*children_only=*/false);
  set_text(kPhoneNumberTextId,
           std::string(dial) + " " + plcresources::load_string(kBeingCalledString, kDefaultBeingCalled),
           number_text_);
  set_text(kPhoneStateTextId, plcresources::load_string(kDiallingString, kDefaultDialling),
           state_text_);
  // The cancel edit starts at "0" and becomes "1" in OnCancel.
  view_->set_text(kPhoneCancelEditId, "0");
  view_->refresh();
  shown_ = true;
}

void CPhoneConnectDlg::OnCancel() {
  // Set even when no dialog is shown. Create clears it again.
  cancelled_ = true;
  if (!shown_) return;
  view_->set_text(kPhoneCancelEditId, "1");
  view_->refresh();
}

void CPhoneConnectDlg::ShowCancelAccepted() {
  if (!shown_) return;
  view_->hide(kPhoneCancelId);
  set_text(kPhoneStateTextId,
           plcresources::load_string(kCancelAcceptedString, kDefaultCancelAccepted), state_text_);
  view_->refresh();
}

void CPhoneConnectDlg::Destroy() {
  if (!shown_) return;
  view_->close();
  shown_ = false;
}

}  // namespace commmanager
