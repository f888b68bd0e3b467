/*
 * Keeps the connect dialog's state and drives its ConnectDialogView. Create shows the caption and
 * fixed text from the current resources, or built-in defaults when those are absent, then applies
 * the font and the stored text. SetText stores the text and passes it on only while the dialog is
 * shown, so text set before Create appears once it shows. Cancel only sets a flag, and Destroy
 * closes a shown view.
 */
#include "ether_connect_dlg.h"

#include "plcresources/resource_module.h"

namespace commmanager {
namespace {

// Texts of the program's own (Japanese) resources, for a resource file
// that lacks them.
constexpr std::string_view kDefaultCaption =
    "Ethernet\x90\xDA\x91\xB1\x8F\x88\x97\x9D\x89\xE6\x96\xCA";
constexpr std::string_view kDefaultFixedText =
    "\x90\xDA\x91\xB1\x92\x86\x82\xC5\x82\xB7\x81\x42\x82\xB5\x82\xCE\x82\xE7\x82\xAD\x82\xA8"
    "\x91\xD2\x82\xBF\x89\xBA\x82\xB3\x82\xA2\x81\x42";

// The default view: every call does nothing, so the dialog's state still changes without any
// display.
class HeadlessConnectView final : public ConnectDialogView {
 public:
  void set_font(const plcresources::DialogFont&, bool) override {}
  std::vector<plcresources::FontTarget*> child_windows() override { return {}; }
  void show(std::string_view, std::string_view) override {}
  void set_text(int, std::string_view) override {}
  void refresh() override {}
  void close() override {}
};

std::string resource_text(std::optional<std::string> text, std::string_view fallback) {
  return text ? std::move(*text) : std::string(fallback);
}

}  // namespace

std::unique_ptr<ConnectDialogView> make_headless_connect_view() {
  return std::make_unique<HeadlessConnectView>();
}

CEtherConnectDlg::CEtherConnectDlg(std::unique_ptr<ConnectDialogView> view)
    : view_(std::move(view)) {}

CEtherConnectDlg::~CEtherConnectDlg() {
  Destroy();
}

void CEtherConnectDlg::Create(const plcresources::CDlgFont& font) {
  // Each showing starts uncancelled, so a Cancel from an earlier connect does not end the next
  // wait.
  cancelled_ = false;
  const auto resources = plcresources::current_resources();
  std::string caption = resource_text(
      resources ? resources->dialog_caption(kConnectDialogId) : std::nullopt, kDefaultCaption);
  std::string fixed = resource_text(
      resources ? resources->control_text(kConnectDialogId, kConnectFixedTextId) : std::nullopt,
      kDefaultFixedText);
  view_->show(caption, fixed);
  font.Apply(view_.get(), /*children_only=*/false);
  view_->set_text(kConnectTextId, text_);
  shown_ = true;
}

void CEtherConnectDlg::SetText(std::string_view text) {
  text_ = text;
  if (shown_) view_->set_text(kConnectTextId, text_);
}

void CEtherConnectDlg::OnCancel() {
  cancelled_ = true;
  if (shown_) view_->refresh();
}

void CEtherConnectDlg::Destroy() {
  // Only a shown view is closed, so a second call, the destructor's included, does nothing.
  if (!shown_) return;
  view_->close();
  shown_ = false;
}

}  // namespace commmanager
