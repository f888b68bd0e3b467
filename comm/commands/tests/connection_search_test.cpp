// The automatic connection search against the stand-in manager: the order
// of the quick list for the fields left free (as a table), the PLC that
// answers at once, settings found in the quick list (stored in the record
// and the manager), the dialog's walk that ends unseen without a display,
// the PHS data unit's probe, and a search that finds nothing, after which
// the manager opens its port again at the settings it had (nothing sent).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plccmd/dialogs.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/blocks_api.h"
#include "plclink/plclink.h"
#include "search/connection_search.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;

const std::string kRtReply = "$RT401216010203" "3412";

std::vector<int> quick_order(std::uint16_t flags) {
  std::vector<int> order;
  for (int i = 0; i < 24; i = next_quick_index(i, flags)) order.push_back(i);
  return order;
}

TEST(SearchOrders, QuickListAndDialogTableFollowTheFreeFields) {
  std::vector<int> baud_only = {0, 1, 2, 3, 4};
  for (int i = 10; i < 24; ++i) baud_only.push_back(i);
  EXPECT_EQ(quick_order(8), baud_only);
  EXPECT_EQ(quick_order(1), (std::vector<int>{0, 10, 15, 20}));
  EXPECT_EQ(quick_order(2), (std::vector<int>{0, 5, 15, 20}));
  EXPECT_EQ(quick_order(11).size(), 24u);

  EXPECT_EQ(ConnectionSearchDialog::table(false).size(), 72u);
  EXPECT_EQ(ConnectionSearchDialog::table(true).size(), 48u);
  const auto phs = ConnectionSearchDialog::table(true);
  EXPECT_EQ(phs[16].parity, 2);
  EXPECT_EQ(phs[17].parity, 3);

  struct Walk {
    std::uint16_t flags;
    bool phs;
    std::vector<int> indices;
    int range;
  };
  std::vector<int> serial_baud;
  for (int i = 0; i < 9; ++i) serial_baud.push_back(i);
  const std::vector<Walk> walks = {
      {8, false, serial_baud, 9},
      {1, false, {0, 63}, 2},
      {2, false, {0, 9, 18, 27}, 4},
      {3, false, {0, 9, 18, 27, 36, 45, 54, 63}, 8},
      {1, true, {0, 40}, 2},
  };
  for (const Walk& w : walks) {
    plclink::OpenRecord record{};
    record.auto_entry = w.flags;
    record.port_kind = plclink::kPortSerial;
    std::vector<int> seen;
    ConnectionSearchDialog dialog(record, 0, w.phs, [&](plclink::OpenRecord&, int) { return -1; });
    EXPECT_EQ(dialog.range(), w.range) << w.flags;
    ConnectionSearchDialog::Step step;
    do {
      seen.push_back(dialog.index());
      step = dialog.step();
    } while (step == ConnectionSearchDialog::kGoOn);
    EXPECT_EQ(step, ConnectionSearchDialog::kEnded);
    EXPECT_EQ(seen, w.indices) << w.flags;
  }
}

class SearchTest : public PlccmdTest {
 protected:
  void prepare(std::uint16_t flags) {
    record_.port_kind = plclink::kPortSerial;
    record_.port_number = 3;
    record_.auto_entry = flags;
    record_.line_word1 = 1;  // 2400 baud
    record_.line_word2 = 7;
    record_.line_word3 = 2;
    record_.line_word4 = 1;
    record_.link_mode = 0x02;
    QorSetOpenData(kManager, &record_.port_kind);
  }
  std::vector<unsigned> rt_flags() const {
    std::vector<unsigned> flags;
    for (const auto& request : frames()) {
      if (request.text.find("#RT") != std::string::npos) flags.push_back(request.flags);
    }
    return flags;
  }
  // How many requests asked the manager only to open its port again, and
  // whether the last request served was one.
  std::pair<int, bool> reopens_only() const {
    const auto sent = frames();
    int count = 0;
    for (const auto& request : sent) count += is_reopen_only(request) ? 1 : 0;
    return {count, !sent.empty() && is_reopen_only(sent.back())};
  }
  static bool is_reopen_only(const testsupport::LoggedRequest& request) {
    return request.kind == plclink::REQ_TEXT && request.flags == kReopenOnly && request.text.empty();
  }
  static constexpr unsigned kReopenOnly = 0x0008 | 0x0010;
};

TEST_F(SearchTest, APlcThatAnswersKeepsItsSettings) {
  start({{"10", "#RT", stored(kRtReply)}});
  prepare(11);
  plclink::PlcStatus status{};
  EXPECT_EQ(QorComAutoSet(&record_, 1, &status), 0);
  EXPECT_EQ(status.model_code, 0x40);
  EXPECT_EQ(record_.line_word1, 1);
  EXPECT_EQ(rt_flags(), (std::vector<unsigned>{0x0008})) << "the line re-opened once";
  EXPECT_EQ(record_.flags & 0x1008, 0);
  EXPECT_EQ(reopens_only().first, 0);
}

TEST_F(SearchTest, SettingsFoundInTheQuickListAreStoredInRecordAndManager) {
  // Fails at the present settings (twice: library codes) and at entries 0
  // and 10; answers at entry 15 (baud 6, 7 bits, odd).
  start({{"10", "#RT", "", plclink::kErrNoReply}, {"10", "#RT", "", plclink::kErrNoReply},
         {"10", "#RT", "", plclink::kErrNoReply}, {"10", "#RT", "", plclink::kErrNoReply},
         {"10", "#RT", "", plclink::kErrNoReply}, {"10", "#RT", "", plclink::kErrNoReply},
         {"10", "#RT", stored(kRtReply)}});
  prepare(1);  // only the data bits may change
  EXPECT_EQ(QorComAutoSet(&record_, 1, nullptr), 0);
  EXPECT_EQ(record_.line_word1, 1) << "the baud rate stays";
  EXPECT_EQ(record_.line_word2, 7);
  EXPECT_EQ(record_.line_word3, 2) << "the parity stays";
  plclink::OpenRecord in_manager{};
  QorGetOpenData(kManager, &in_manager.port_kind);
  EXPECT_EQ(in_manager.line_word2, 7);
  const auto flags = rt_flags();
  ASSERT_EQ(flags.size(), 7u);
  EXPECT_EQ(flags[0] & 0x0008, 0x0008u);
  EXPECT_EQ(flags[2] & 0x1000, 0x1000u) << "the quick list re-opens without blocking";
  EXPECT_EQ(reopens_only().first, 0) << "the line stays at the settings found";
}

TEST_F(SearchTest, NothingFoundLeavesTheManagersSettings) {
  start({{"10", "#RT", "", plclink::kErrNoReply}});
  prepare(3);
  plclink::OpenRecord before{};
  QorGetOpenData(kManager, &before.port_kind);
  EXPECT_EQ(QorComAutoSet(&record_, 1, nullptr), -10053);
  plclink::OpenRecord after{};
  QorGetOpenData(kManager, &after.port_kind);
  EXPECT_EQ(std::memcmp(&before.port_kind, &after.port_kind, 200), 0);
  EXPECT_EQ(record_.line_word1, 1);
  EXPECT_EQ(record_.line_word2, 7);
  EXPECT_EQ(record_.line_word3, 2);
  EXPECT_EQ(lock_owner(), 0);
  // Storing the settings does not change an open port's: the manager is
  // asked once, last, to open it again with them, and nothing is sent.
  EXPECT_EQ(reopens_only(), std::make_pair(1, true));
}

TEST_F(SearchTest, PhsUnitsAnswerWithTheirStatusText) {
  start({{"51", "ST_I0", "ST$I0"}});
  prepare(8);
  record_.tool_code = 15;
  EXPECT_EQ(QorComAutoSet(&record_, 1, nullptr), 0);
  EXPECT_EQ(frames().front().kind, 51u);
}

TEST_F(SearchTest, PhsUnitWithoutItsStatusTextIsNotFound) {
  start({{"51", "ST_I0", "ST!I0"}});
  prepare(8);
  record_.tool_code = 16;
  EXPECT_EQ(QorComAutoSet(&record_, 1, nullptr), -10053);
  EXPECT_EQ(reopens_only(), std::make_pair(1, true));
}

TEST_F(SearchTest, NothingToSearchAndClosedTasks) {
  start({{"10", "#RT", "", plclink::kErrNoReply}});
  prepare(0);
  EXPECT_EQ(QorComAutoSet(&record_, 1, nullptr), 0);
  EXPECT_TRUE(frames().empty());
  plclink::OpenRecord closed{};
  EXPECT_EQ(QorComAutoSet(&closed, 1, nullptr), plclink::kErrTaskNotOpen);
}

}  // namespace
