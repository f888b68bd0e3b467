// Monitor reads and raw texts of the core library through the manager
// program on a pseudo-terminal against the simulated PLC: what the manager
// registers, what the library reads back, a station that has lost its
// registrations, and raw texts answered by the station.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plclink/codes.h"
#include "plclink/monitor.h"
#include "plclink/raw.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;
using plcsim::Area;

constexpr std::int16_t kLineStation = 0;  // "EE": station 1 of the simulator
constexpr int kSimStation = 1;

std::size_t count_of(const std::vector<std::string>& frames, std::string_view start) {
  std::size_t n = 0;
  for (const std::string& frame : frames) n += frame.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

TEST_F(EndToEndTest, MonitorReadRegistersOnceAndReadsWhatTheStationHolds) {
  for (int i = 0; i < 21; ++i) sim_.model().set_contact(kSimStation, Area::R, 0x20 + i, i % 2 == 0);
  sim_.model().set_word(kSimStation, Area::DT, 10, 0x8001);
  sim_.model().set_word(kSimStation, Area::DT, 11, 1234);

  MonitorListOf<21> contacts{};
  contacts.count = 21;
  for (int i = 0; i < 21; ++i) contacts.items[i] = {kDeviceR, 0x20 + i, -7, -1};
  MonitorListOf<2> words{};
  words.count = 2;
  words.items[0] = {kDeviceDT, 10, -7, -1};
  words.items[1] = {kDeviceDT, 11, -7, -1};
  auto* contact_list = reinterpret_cast<MonitorList*>(&contacts);
  auto* word_list = reinterpret_cast<MonitorList*>(&words);

  ASSERT_EQ(QorMonitorRead(&record_, kLineStation, contact_list, word_list), 0);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(contacts.items[i].value, i % 2 == 0 ? 1 : 0) << i;
  EXPECT_EQ(static_cast<std::int16_t>(words.items[0].value), static_cast<std::int16_t>(0x8001));
  EXPECT_EQ(words.items[1].value, 1234);
  const plcsim::MonitorRegistration registered = sim_.model().monitor_registration(kSimStation);
  EXPECT_EQ(registered.words.size(), 2u);
  EXPECT_EQ(registered.contacts.size(), 24u) << "21 contacts registered in eights";
  const auto first = requests();
  EXPECT_EQ(count_of(first, "%EE#MG"), 1u);
  EXPECT_EQ(count_of(first, "%EE#MC"), 3u) << "the cancel and two frames of contacts";

  // Same lists: nothing registered again, only the values read.
  sim_.model().set_word(kSimStation, Area::DT, 11, 4321);
  ASSERT_EQ(QorMonitorRead(&record_, kLineStation, contact_list, word_list), 0);
  EXPECT_EQ(words.items[1].value, 4321);
  const auto second = requests();
  ASSERT_EQ(second.size(), first.size() + 1);
  EXPECT_EQ(second.back(), "%EE#MG");

  // A station that lost its registrations answers without data: the
  // library has the manager register the page again and reads it.
  sim_.model().clear_monitor_registration(kSimStation);
  sim_.model().set_word(kSimStation, Area::DT, 10, 77);
  ASSERT_EQ(QorMonitorRead(&record_, kLineStation, contact_list, word_list), 0);
  EXPECT_EQ(words.items[0].value, 77);
  EXPECT_EQ(sim_.model().monitor_registration(kSimStation).words.size(), 2u);
  const auto third = requests();
  EXPECT_EQ(count_of(third, "%EE#MG") - count_of(second, "%EE#MG"), 2u);
  EXPECT_GT(count_of(third, "%EE#MD"), count_of(second, "%EE#MD"));
}

TEST_F(EndToEndTest, MonitorReadOfAPlcThatNeverKeepsItsRegistrationGivesUp) {
  sim_.model().set_word(kSimStation, Area::DT, 5, 5);
  // Every "#MG" answered without data, as a PLC that drops what it was given.
  sim_.model().set_answer(kSimStation, "MG", "00000");
  MonitorListOf<1> words{};
  words.count = 1;
  words.items[0] = {kDeviceDT, 5, -7, -1};
  EXPECT_EQ(QorMonitorRead(&record_, kLineStation, nullptr, reinterpret_cast<MonitorList*>(&words)),
            kErrBadReply);
  EXPECT_EQ(words.items[0].value, -7) << "nothing read";
  const auto sent = requests();
  const std::size_t reads = count_of(sent, "%EE#MG");
  EXPECT_EQ(reads, 4u) << "three repeats, then the read gives up";
}

// The frames a monitor request costs, as the station's line carries them:
// each step of the table follows the one before it, whose lists the
// manager remembers.
TEST_F(EndToEndTest, MonitorRequestsRegisterOnlyWhatChanged) {
  constexpr std::size_t kSlot = 120;
  constexpr std::size_t kContactList = 720;
  struct Step {
    const char* what;
    int station;
    std::vector<std::string> words;
    std::vector<std::string> contacts;
    std::vector<std::string> frames;
  };
  const Step steps[] = {
      // A manager's first task forgets what was registered: the PLC may
      // still hold an earlier program's lists.
      {"both lists empty, what is registered unknown: both cancels",
       1,
       {},
       {},
       {"%01#MDFFFFFF", "%01#MCFFFFF"}},
      {"both lists empty, nothing remembered: no frame", 1, {}, {}, {}},
      {"two word slots: cancel, two registrations, a long read",
       1,
       {"%01#MDD00001", "%01#MDD00002"},
       {},
       {"%01#MDFFFFFF", "%01#MDD00001", "%01#MDD00002", "<01#MG"}},
      {"the same lists: the read alone",
       1,
       {"%01#MDD00001", "%01#MDD00002"},
       {},
       {"<01#MG"}},
      {"contacts added: only they are registered",
       1,
       {"%01#MDD00001", "%01#MDD00002"},
       {"%01#MCR0001"},
       {"%01#MCFFFFF", "%01#MCR0001", "<01#MG"}},
      {"the word list emptied: its cancel, then the read",
       1,
       {},
       {"%01#MCR0001"},
       {"%01#MDFFFFFF", "%01#MG"}},
      {"station 0: the line's station in every frame",
       0,
       {"%EE#MDD00003"},
       {"%01#MCR0001"},
       {"%EE#MDFFFFFF", "%EE#MDD00003", "%EE#MG"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    auto request = request_of("", 0, step.station);
    for (std::size_t i = 0; i < step.words.size(); ++i) {
      std::memcpy(request->data + i * kSlot, step.words[i].data(), step.words[i].size());
    }
    for (std::size_t i = 0; i < step.contacts.size(); ++i) {
      std::memcpy(request->data + kContactList + i * kSlot, step.contacts[i].data(),
                  step.contacts[i].size());
    }
    request->data_length = 0;
    const std::size_t before = requests().size();
    EXPECT_EQ(send_request(REQ_MONITOR, *request), 0);
    const auto all = requests();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              step.frames);
  }
}

TEST_F(EndToEndTest, RawTextsAreAnsweredByTheStation) {
  sim_.model().set_word(kSimStation, Area::DT, 0, 0x1234);
  std::vector<char> out(2050, 'x');
  ASSERT_EQ(DevSendData(&record_, 1, "%01#RDD0000000000", out.data()), 0);
  EXPECT_EQ(std::string(out.data()).substr(0, 10), "%01$RD3412");
  EXPECT_EQ(requests().back(), "%01#RDD0000000000");

  std::vector<char> answer(118, 'x');
  ASSERT_EQ(P3SendMessage(&record_, 1, "%01#RDD0000000000", answer.data(), nullptr), 0);
  EXPECT_EQ(std::string(answer.data(), 7), "$RD3412") << "the reply from its fourth character";
  EXPECT_EQ(P3SendMessage(&record_, 1, "", answer.data(), nullptr), -10014);
}

}  // namespace
