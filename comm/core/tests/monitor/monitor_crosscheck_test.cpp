// The monitor registrations the library builds and its reading of the
// values, checked against the bundled PLC simulator's protocol engine in
// this process: each slot of a page goes to the simulator as the manager
// frames it, "#MG" reads what is registered, and the library's decoder must
// find the values the simulated station holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/monitor_frames.h"
#include "plclink/codes.h"
#include "plcsim/channel.h"
#include "plcsim/check_code.h"

namespace {

using namespace plclink;
using plcsim::Area;

constexpr int kStation = 1;

class MonitorCrossCheck : public ::testing::Test {
 protected:
  // A frame as the manager sends it; the reply as the reply area holds it
  // (after the station text).
  std::string exchange(std::string_view frame) {
    const std::string wire = channel_.handle(plcsim::add_check_code(frame)).wire;
    return wire.size() > 3 ? wire.substr(3) : std::string();
  }

  // Registers one page as the manager does (every slot that holds a frame)
  // and reads it back into the lists.
  int register_and_read(std::vector<MonitorItem>& contacts, std::vector<MonitorItem>& words) {
    std::vector<char> area(kMonitorSlotBytes);
    const bool long_names = monitor_needs_long_names(words);
    if (!build_monitor_slots(area, kStation, contacts, words, long_names)) return kErrBadArgument;
    for (std::size_t at = 0; at < area.size(); at += kMonitorSlotSize) {
      const std::string frame(area.data() + at);
      if (frame.empty()) continue;
      const std::string reply = exchange(frame);
      if (reply.empty() || reply[0] != '$') return kErrBadReply;
    }
    return read(contacts, words);
  }

  int read(std::vector<MonitorItem>& contacts, std::vector<MonitorItem>& words) {
    MonitorValues values;
    const int parsed = parse_monitor_reply(exchange("%01#MG"), values);
    if (parsed != kOk) return parsed;
    last_was_empty_ = values.empty();
    store_monitor_values(values, contacts, words);
    return kOk;
  }

  plcsim::PlcModel model_;
  plcsim::FaultScript faults_;
  plcsim::FrameLog log_;
  plcsim::Channel channel_{model_, faults_, log_, 1};
  bool last_was_empty_ = false;
};

MonitorItem contact(int kind, int number) { return {kind, number, -7, -1}; }
MonitorItem word(int kind, int number, int bank = -1) { return {kind, number, -7, bank}; }

TEST_F(MonitorCrossCheck, RegisteredDevicesReadAsTheStationHoldsThem) {
  struct Case {
    const char* what;
    int contact_count;  // R contacts 0x10, 0x13, ...: every third set
    std::vector<MonitorItem> words;
  };
  const Case cases[] = {
      {"21 contacts, short word names", 21, {word(kDeviceDT, 100), word(kDeviceLD, 3), word(kDeviceSV, 7)}},
      {"a full small page", 80, std::vector<MonitorItem>(16, word(kDeviceDT, 200))},
      {"a bank of FL: long names", 5, {word(kDeviceFL, 9, 2), word(kDeviceDT, 1), word(kDeviceFL, 9, 0)}},
      {"words alone", 0, {word(kDeviceEV, 4)}},
      {"contacts alone", 112, {}},
  };
  model_.set_word(kStation, Area::DT, 100, 0x8001);
  model_.set_word(kStation, Area::LD, 3, 0x1234);
  model_.set_word(kStation, Area::SV, 7, 42);
  model_.set_word(kStation, Area::DT, 200, 0x7FFF);
  model_.set_word(kStation, Area::FL, 9, 0xBEEF, 2);
  model_.set_word(kStation, Area::FL, 9, 0x0102, 0);
  model_.set_word(kStation, Area::DT, 1, 0xFFFF);
  model_.set_word(kStation, Area::EV, 4, 0x00FF);
  for (int i = 0; i < 112; ++i) model_.set_contact(kStation, Area::R, 0x10 + 3 * i, i % 3 == 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case registers afresh, as a new page does after the cancels.
    EXPECT_EQ(exchange("%01#MDFFFFFF").substr(0, 3), "$MD");
    EXPECT_EQ(exchange("%01#MCFFFFF").substr(0, 3), "$MC");
    std::vector<MonitorItem> contacts;
    for (int i = 0; i < c.contact_count; ++i) contacts.push_back(contact(kDeviceR, 0x10 + 3 * i));
    std::vector<MonitorItem> words = c.words;
    ASSERT_EQ(register_and_read(contacts, words), kOk);

    const plcsim::MonitorRegistration registered = model_.monitor_registration(kStation);
    EXPECT_EQ(registered.words.size(), words.size());
    // Contacts are registered in eights (the padding names R0000).
    EXPECT_EQ(registered.contacts.size(), (contacts.size() + 7) / 8 * 8);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      EXPECT_EQ(contacts[i].value, i % 3 == 0 ? 1 : 0) << "contact " << i;
    }
    for (const MonitorItem& w : words) {
      const Area area = w.kind == kDeviceDT   ? Area::DT
                        : w.kind == kDeviceLD ? Area::LD
                        : w.kind == kDeviceSV ? Area::SV
                        : w.kind == kDeviceEV ? Area::EV
                                              : Area::FL;
      const auto held = model_.word(kStation, area, w.number, w.bank < 0 ? 0 : w.bank);
      EXPECT_EQ(w.value, static_cast<std::int16_t>(held)) << w.kind << " " << w.number;
    }
  }
}

TEST_F(MonitorCrossCheck, CancelsAndALostRegistrationReadEmpty) {
  std::vector<MonitorItem> contacts = {contact(kDeviceX, 1)};
  std::vector<MonitorItem> words = {word(kDeviceDT, 5)};
  model_.set_word(kStation, Area::DT, 5, 77);
  ASSERT_EQ(register_and_read(contacts, words), kOk);
  EXPECT_FALSE(last_was_empty_);
  EXPECT_EQ(words[0].value, 77);

  exchange("%01#MDFFFFFF");
  EXPECT_TRUE(model_.monitor_registration(kStation).words.empty());
  EXPECT_EQ(model_.monitor_registration(kStation).contacts.size(), 8u);
  exchange("%01#MCFFFFF");
  EXPECT_TRUE(model_.monitor_registration(kStation).contacts.empty());
  ASSERT_EQ(read(contacts, words), kOk);
  EXPECT_TRUE(last_was_empty_) << "nothing registered: both lengths 0";

  ASSERT_EQ(register_and_read(contacts, words), kOk);
  model_.clear_monitor_registration(kStation);
  ASSERT_EQ(read(contacts, words), kOk);
  EXPECT_TRUE(last_was_empty_) << "a station that lost its registrations";
}

}  // namespace
