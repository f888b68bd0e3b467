// QorModemEntry through the shared library on the caller's QApplication
// (offscreen), against the real manager and the simulator's modem: OK
// stores, Connect leaves the caller's record open on the call, mode 1
// Disconnect closes it, another network type gives 3.
#include <gtest/gtest.h>

#include <array>

#include "modem_programs_fixture.h"
#include "modemlink/modemlink.h"
#include "platform/profile.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "qt_driver.h"

namespace {

using modem_qt_test::click;
using modem_qt_test::type_into;

// Control ids of dialog 101 and 144.
constexpr int kNetworkType = 1001;
constexpr int kNumberEdit = 35020;
constexpr int kTitleEdit = 1002;
constexpr int kConnect = 1008;
constexpr int kDisconnect = 1009;
constexpr int kOk = 1006;
constexpr int kConfirmOk = 1;

class ModemEntryEndToEnd : public modem_e2e::ModemProgramsTest {
 protected:
  void SetUp() override {
    ModemProgramsTest::SetUp();
    // The application must exist before any `when_shown` hook is registered, because
    // `QorModemEntry` shows its dialogs on the caller's `QApplication`.
    modem_qt_test::application();
    kinds_[0] = kinds_[1] = kinds_[4] = 1;
    // Port 1 is COM1, which the fixture points at the simulator's pseudo-terminal; `kinds_` gets 1
    // in entries 0, 1 and 4 while the rest stay zero.
    record_.port_number = 1;
  }

  // `record_`, `kinds_`, `contexts_` and `kind_` go in by pointer, so the tests read what the
  // library wrote back from these members.
  int entry(int mode) {
    return QorModemEntry(&record_, "SETUPTEST", 0, "COM", "", contexts_.data(), 68, kinds_.data(),
                         kModemEntryKinds, &kind_, mode);
  }

  std::string settings(const char* section, const char* key) {
    return platform::profile::get_string(install_dir() / "KELM_QORCOMM.INI", section, key, "<none>");
  }

  plclink::OpenRecord record_{};
  std::array<std::int16_t, kModemEntryKinds> kinds_{};
  std::array<std::int32_t, kModemEntryKinds> contexts_{};
  std::int32_t kind_ = 1;
};

TEST_F(ModemEntryEndToEnd, OkStoresTheSettings) {
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    type_into(dialog, kTitleEdit, "Plant");
    type_into(dialog, kNumberEdit, "0123");
    click(dialog, kOk);
  });
  EXPECT_EQ(entry(kModemEntryNormal), kModemEntryOk);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(settings("MODEM1", "DIALNO"), "0123");
  // OK registers the caller's name under SOFTNAME with the same value the fixture's settings give
  // QORMODEM and E2E.
  EXPECT_EQ(settings("SOFTNAME", "SETUPTEST"), "501");
  EXPECT_EQ(+record_.port_kind, plclink::kPortModem);
  EXPECT_EQ(record_.task_number, 0) << "OK opens nothing";
  // An empty frame log means nothing reached the simulator's line while the dialog was open.
  EXPECT_TRUE(sim_.frame_log().entries().empty());
}

TEST_F(ModemEntryEndToEnd, ConnectLeavesTheRecordOpenAndMode1DisconnectClosesIt) {
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    // The handler for confirm box 144 is registered only once dialog 101 is up, so it is in place
    // before Connect is clicked.
    modem_qt_test::when_shown("144", [](QWidget* confirm) { click(confirm, kConfirmOk); });
    type_into(dialog, kNumberEdit, "0123");
    click(dialog, kConnect);
  });
  ASSERT_EQ(entry(kModemEntryNormal), kModemEntryConnected);
  ASSERT_TRUE(*shown);
  ASSERT_GT(record_.task_number, 0);
  EXPECT_TRUE(sim_.modem().call_up()) << "the core dialled DIALNO for the caller";
  EXPECT_EQ(QorAppSetModemflg(&record_), record_.task_number);

  const auto disconnect = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    // In mode 1 the record is already on a call, so the dialog offers Disconnect and keeps OK
    // disabled.
    EXPECT_FALSE(modem_qt_test::control<QWidget>(dialog, kOk)->isEnabled());
    click(dialog, kDisconnect);
  });
  EXPECT_EQ(entry(kModemEntryConnectedMode), kModemEntryDisconnected);
  ASSERT_TRUE(*disconnect);
  EXPECT_EQ(record_.task_number, 0);
  EXPECT_FALSE(sim_.modem().call_up());
}

TEST_F(ModemEntryEndToEnd, AnotherNetworkTypeGives3) {
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    modem_qt_test::choose(dialog, kNetworkType, 0);
  });
  EXPECT_EQ(entry(kModemEntryNormal), kModemEntryOtherKind);
  // Choosing item 0 of the network type writes 0 back into `kind_`, which started at 1, and no
  // SOFTNAME entry is written.
  EXPECT_EQ(kind_, 0);
  EXPECT_EQ(settings("SOFTNAME", "SETUPTEST"), "<none>");
}

}  // namespace
