// The settings dialog's model with its windows played by the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "manual_timers.h"
#include "modem_fixture.h"
#include "modemlink/modemlink.h"
#include "scripted_prompts.h"
#include "settings/modem_set_dialog.h"

namespace modemlink_test {

// Each dialog run calls the test's script, if one is set, then closes the box when no end code was
// set, so a run always returns. Captions and help requests are recorded for the tests to check.
class ScriptedLinkHost final : public modemlink::LinkHost {
 public:
  explicit ScriptedLinkHost(modem_test::ManualTimers& timers) : timers_(timers) {}
  std::function<void(modemlink::DestListDialog&)> on_list;
  std::function<void(modem::DestinationEntryDialog&)> on_entry;
  std::vector<std::string> captions;
  std::vector<std::pair<std::filesystem::path, int>> helps;
  int confirmations = 0;

  void run_list_dialog(modemlink::DestListDialog& d) override {
    if (on_list) on_list(d);
    if (!d.end_code()) d.close_box();
  }
  void run_entry_dialog(modem::DestinationEntryDialog& d) override {
    if (on_entry) on_entry(d);
    if (!d.end_code()) d.close_box();
  }
  // The confirm dialog is opened and its timer is fired once by hand, so no real time passes; each
  // run is counted.
  void run_confirm_dialog(modem::ConnectConfirmDialog& d) override {
    ++confirmations;
    d.open();
    timers_.tick(d, modem::kConfirmTimer);
  }
  void set_caption(const std::string& caption) override { captions.push_back(caption); }
  void open_help(const std::filesystem::path& file, int context) override {
    helps.emplace_back(file, context);
  }

 private:
  modem_test::ManualTimers& timers_;
};

// The arguments point at the fixture's own record, kind flags, help contexts and kind index, so a
// test can read back what the dialog wrote to them.
class LinkTest : public modem_test::ModemFixture {
 protected:
  void SetUp() override {
    ModemFixture::SetUp();
    // By default kinds 0, 1 and 4 are offered, and the help context of kind i is 100 + i, so kind
    // 1 gets 101.
    kinds_.fill(0);
    kinds_[1] = 1;  // the modem
    kinds_[0] = 1;
    kinds_[4] = 1;
    for (int i = 0; i < kModemEntryKinds; ++i) contexts_[static_cast<std::size_t>(i)] = 100 + i;
  }

  modemlink::EntryArguments arguments(int mode = kModemEntryNormal) {
    modemlink::EntryArguments a;
    a.record = &record_;
    a.program_key = "SETUP";
    a.caption = "COM";
    a.help_contexts = contexts_.data();
    a.kind_flags = kinds_.data();
    a.kind_count = kModemEntryKinds;
    a.kind_index = &kind_index_;
    a.mode = mode;
    return a;
  }

  // A new dialog replaces the previous one, so a reference from an earlier call dangles after the
  // next call.
  modemlink::ModemSetDialog& open_dialog(modemlink::EntryArguments a) {
    dialog_ = std::make_unique<modemlink::ModemSetDialog>(std::move(a), prompts_, timers_, host_);
    dialog_->open();
    return *dialog_;
  }
  modemlink::ModemSetDialog& open_dialog() { return open_dialog(arguments()); }

  plclink::OpenRecord record_{};
  std::array<std::int16_t, kModemEntryKinds> kinds_{};
  std::array<std::int32_t, kModemEntryKinds> contexts_{};
  std::int32_t kind_index_ = 1;
  modem_test::ScriptedPrompts prompts_;
  modem_test::ManualTimers timers_;
  // Declared after timers_, so timers_ is constructed before the host takes its reference.
  ScriptedLinkHost host_{timers_};
  std::unique_ptr<modemlink::ModemSetDialog> dialog_;
};

}  // namespace modemlink_test
