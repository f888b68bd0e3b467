// The simulator link, seen from the core library's side: the slot table,
// the ready event and the request message.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "pc_side.h"
#include "platform/endpoint.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "plcsim/simulator.h"
#include "plclink/simulator_slots.h"
#include "plcsim/simulator_process.h"

namespace plcsim {
namespace {

using plcsim_test::pc_accepts_check_code;

// What the core library does with the slot table: map it, put a request
// text into a slot and send the request message.
class SlotTable {
 public:
  SlotTable() {
    auto table = platform::SharedMemory::open_or_create(plclink::kSlotTableName, plclink::kSlotTableBytes);
    EXPECT_TRUE(table.ok());
    if (table.ok()) table_.emplace(std::move(*table));
  }
  plclink::SimulatorSlot& slot(int number) { return table_->as<plclink::SimulatorSlot>()[number - 1]; }

  std::string exchange(int number, const std::string& request) {
    plclink::SimulatorSlot& s = slot(number);
    std::memcpy(s.text, request.c_str(), request.size() + 1);
    auto sent = platform::send_message(s.window, plclink::kSimulatorRequestMessage, 0, 0, 3000);
    EXPECT_TRUE(sent.ok()) << (sent.ok() ? "" : sent.error().message + " code " + std::to_string(sent.error().code));
    return std::string(s.text, strnlen(s.text, sizeof s.text));
  }

 private:
  // (optional: a default-constructed SharedMemory does not compile outside
  // the platform library)
  std::optional<platform::SharedMemory> table_;
};

SimulatorOptions link_options(int slot) {
  SimulatorOptions options;
  options.link_slot = slot;
  options.link_first_key = 0x50;
  options.link_second_key = 0x160;
  return options;
}

TEST(SimulatorLink, RegistersInItsSlotAndAnswersTexts) {
  SlotTable table;
  Simulator sim(link_options(3));
  sim.model().set_status_all([] {
    StationStatus s;
    s.model_code = 0x50;
    return s;
  }());
  ASSERT_TRUE(sim.start().ok());
  EXPECT_NE(table.slot(3).window, 0u);
  EXPECT_EQ(table.slot(3).first_key, 0x50);
  EXPECT_EQ(table.slot(3).second_key, 0x160);
  auto ready = platform::NamedEvent::open_existing("VELDPLC003");
  ASSERT_TRUE(ready.ok());
  EXPECT_TRUE(ready->is_set());

  // Without check code and CR, as a caller writes it, and framed.
  std::string answer = table.exchange(3, "%01#RT");
  EXPECT_EQ(answer.substr(0, 8), "%01$RT50");
  EXPECT_TRUE(pc_accepts_check_code(answer));
  EXPECT_EQ(table.exchange(3, plcsim_test::pc_frame("%01#RT")), answer);
  EXPECT_EQ(table.exchange(3, "%01#RT02\r").substr(0, 6), "%01!40");

  ASSERT_TRUE(sim.faults().add_text("no-answer").ok());
  EXPECT_EQ(table.exchange(3, "%01#RT"), "") << "no answer is an empty text";

  // A second simulator cannot take the slot while the first one lives.
  std::uint32_t window = table.slot(3).window;
  Simulator second(link_options(3));
  EXPECT_FALSE(second.start().ok());
  EXPECT_EQ(table.slot(3).window, window);

  ASSERT_TRUE(platform::send_message(table.slot(3).window, platform::kMsgClose, 0, 0, 3000).ok());
  EXPECT_TRUE(sim.close_requested());
  EXPECT_EQ(table.slot(3).window, 0u) << "the slot is given back";
}

TEST(SimulatorLink, TheProgramStartsAsTheCoreLibraryStartsIt) {
  SlotTable table;
  // The core library creates the event before it starts the program and
  // waits for it.
  auto ready = platform::NamedEvent::open_or_create("VELDPLC002", true, false);
  ASSERT_TRUE(ready.ok());
  auto sim = SimulatorProcess::start({"-L1", "-C80", "-S352", "-N2"});
  ASSERT_TRUE(sim.ok()) << sim.error().message;
  EXPECT_EQ(ready->wait(5000), platform::WaitResult::signalled);
  EXPECT_EQ(sim->addresses(), std::vector<std::string>{"slot-2"});
  ASSERT_NE(table.slot(2).window, 0u);
  EXPECT_EQ(table.slot(2).first_key, 80);
  std::string status = table.exchange(2, "%EE#RT");
  // Model 80 (0x50), version 352 / 16 (0x16), capacity 16, run mode.
  EXPECT_EQ(status.substr(0, 14), "%EE$RT50161601");
  ASSERT_TRUE(platform::send_message(table.slot(2).window, platform::kMsgClose, 0, 0, 3000).ok());
  EXPECT_EQ(sim->process().wait(5000), 0);
  EXPECT_EQ(table.slot(2).window, 0u);
}

}  // namespace
}  // namespace plcsim
