// The simulator link's tables: the models file, the slot fields each
// export reads and writes, slot 0 as slot 1, the bounds of slots and
// texts, and the slot of a simulator that is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plclink/codes.h"
#include "plclink/simulator_link.h"
#include "plclink_fixture.h"
#include "platform/endpoint.h"
#include "simulator_link/simulator_tables.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;

TEST(SimulatorModels, FileLinesBecomeRecords) {
  // Of the seven lines, four are skipped: the comment line, the blank line, the line with
  // non-numeric keys and the line with two fields. Fields are trimmed of spaces, and both CRLF and
  // LF endings are accepted.
  const auto models = parse_models_file(
      "# models\r\n"
      "FIRST\t64\t256\r\n"
      "\r\n"
      "no numbers\tx\t1\n"
      "  SPACED NAME \t 82 \t 512\n"
      "TWO FIELDS\t1\n" +
      std::string(50, 'L') + "\t1\t2\n");
  ASSERT_EQ(models.size(), 3u);
  EXPECT_STREQ(models[0].name, "FIRST");
  EXPECT_EQ(models[0].first_key, 64);
  EXPECT_EQ(models[0].second_key, 256);
  EXPECT_STREQ(models[1].name, "SPACED NAME");
  EXPECT_EQ(models[1].second_key, 512);
  // The 50-character name comes back cut to 39 characters, and its record is still kept.
  EXPECT_EQ(std::strlen(models[2].name), 39u) << "names are kept to the record";
}

class SimulatorSlotTest : public plclink_test::PlcLinkTest {};

TEST_F(SimulatorSlotTest, FieldsOfASlot) {
  // Arguments are slot, window, first key, second key and text; slot 0 writes the same fields as
  // slot 1.
  QorSetdataForSmldata(0, 0, 11, 22, "request");
  std::int32_t window = -5, first = 0, second = 0;
  char text[kSlotTextSize] = {};
  QorGetdataForSmldata(1, &window, &first, &second, text);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(first, 11) << "slot 0 is slot 1";
  EXPECT_EQ(second, 22);
  EXPECT_STREQ(text, "request");

  // -1 for a number and nullptr for the text keep what the slot already holds.
  QorSetdataForSmldata(1, -1, -1, -1, nullptr);
  QorGetdataForSmldata(0, &window, &first, &second, text);
  EXPECT_EQ(first, 11) << "-1 leaves every field";
  EXPECT_STREQ(text, "request");

  // kSlotTextSize characters plus the terminator do not fit the slot text.
  const std::string too_long(kSlotTextSize, 'x');
  QorSetdataForSmldata(1, -1, 33, -1, too_long.c_str());
  // A nullptr output is skipped.
  QorGetdataForSmldata(1, nullptr, &first, nullptr, text);
  // The key passed along with the refused text is still stored.
  EXPECT_EQ(first, 33);
  EXPECT_STREQ(text, "request") << "a text longer than the slot's is not stored";

  QorSetdataForSmldata(100, 0, 44, 44, "x");  // no such slot: nothing happens
  first = 7;
  // Slot 100 is out of range for the getter too, so first keeps 7.
  QorGetdataForSmldata(100, nullptr, &first, nullptr, nullptr);
  EXPECT_EQ(first, 7);

  PlcNameEntry* names = nullptr;
  SimulatorSlot* slots = nullptr;
  // The table pointers expose the raw slots: slots[0] holds what was set through slot 1.
  QorGetPointerForSimulationArea(&names, &slots);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots[0].first_key, 33);
  ASSERT_NE(names, nullptr);
}

TEST_F(SimulatorSlotTest, BusyDeadAndMissingSimulators) {
  // No pause between start attempts, so the failing start below returns at once.
  simulator_limits().start_retry_pause_ms = 0;
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  // Slot 5's window field gets the id of a live token, which marks the slot as busy.
  QorSetdataForSmldata(5, static_cast<std::int32_t>((*token)->id()), 1, 2, nullptr);
  EXPECT_EQ(QorExecutePLCSml(5, 0, 1, 2), kErrSimulatorSlotBusy);

  // Once its window is gone the slot is free: a start is tried (and fails
  // here, where no simulator is installed).
  token->reset();
  EXPECT_EQ(QorExecutePLCSml(5, 0, 1, 2), kErrSimulatorStart);
  std::int32_t window = -1;
  // The failed start leaves the slot's window at 0.
  QorGetdataForSmldata(5, &window, nullptr, nullptr, nullptr);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(QorExecutePLCSml(100, 0, 1, 2), kErrBadArgument);

  char answer[kSlotTextSize] = "untouched";
  std::uint16_t length = 9;
  // Slot 5 has no simulator, so sending fails without touching the answer or its length.
  EXPECT_EQ(QorSendToPLCSml(5, "%01#RT", nullptr, answer, nullptr, &length), kErrSimulatorAbsent);
  EXPECT_STREQ(answer, "untouched");
  EXPECT_EQ(length, 9);
}

TEST_F(SimulatorSlotTest, NamesComeFromTheModelsFile) {
  char name[40] = "untouched";
  // Until the models file is written, no name matches and the buffer keeps its text.
  QorGetPLCname(64, 256, name);
  EXPECT_STREQ(name, "untouched") << "no models file: an empty table";
  testsupport::write_file(install_dir_ / kSimulatorModelsFile, "ONE\t64\t256\nTWO\t64\t257\n");
  QorGetPLCname(64, 257, name);
  EXPECT_STREQ(name, "TWO");
  // Only the key pair 64/257 names TWO; 65/257 matches nothing, so the buffer keeps the earlier
  // name.
  QorGetPLCname(65, 257, name);
  EXPECT_STREQ(name, "TWO") << "no model with both keys";
}

}  // namespace
