// Monitor reads: what is registered, cancelled and read for a station, and
// what the manager remembers of it, in-process on a fake line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "plclink/routing_api.h"

namespace {

using namespace plclink;
using namespace commmanager_test;

constexpr std::size_t kSlot = 120;
constexpr std::size_t kContactList = 720;

// Each word entry is copied into its own 120-byte slot from the start of `data`, and each contact
// entry into a slot from byte 720, which leaves room for six word slots; the second word lands at
// byte 120 and the second contact at byte 840. No terminator is written after a copied string.
RequestRecord monitor_request(int task, int station, const std::vector<std::string>& words,
                              const std::vector<std::string>& contacts) {
  RequestRecord request = text_request(task, "", station);
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::memcpy(request.data + i * kSlot, words[i].data(), words[i].size());
  }
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    std::memcpy(request.data + kContactList + i * kSlot, contacts[i].data(), contacts[i].size());
  }
  return request;
}

class MonitorTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    ASSERT_EQ(open(1), 0);
    QorClrRDArea(kCom1);  // as the first task's open does
    // Every frame except the word clear (#MDFF), the contact clear (#MCFF) and the read (#MG)
    // counts as a registration. While `refuse_registrations_` is set, such a frame gets "!41**\r"
    // after the frame's first three characters, such as "%01".
    line_->answer = [this](const std::string& frame) {
      const bool registration = frame.find("#MDFF") == std::string::npos &&
                                frame.find("#MCFF") == std::string::npos &&
                                frame.find("#MG") == std::string::npos;
      if (refuse_registrations_ && registration) return frame.substr(0, 3) + "!41**\r";
      return plc_reply(frame);
    };
  }
  // The frames sent by the last request, without check code and CR.
  std::vector<std::string> monitor(const RequestRecord& request, int expected = 0) {
    // Clearing first keeps only this request's frames in the result.
    line_->sent.clear();
    EXPECT_EQ(PortTest::request(REQ_MONITOR, request), expected);
    std::vector<std::string> texts;
    // Drops the last three characters, the two-character check code and the CR: "<01#MG14\r"
    // becomes "<01#MG".
    for (const std::string& frame : line_->sent) texts.push_back(frame.substr(0, frame.size() - 3));
    return texts;
  }
  bool refuse_registrations_ = false;
};

using Frames = std::vector<std::string>;

TEST_F(MonitorTest, RegistersOnlyWhatChangedAndReadsWithOneFrame) {
  const auto two_words = monitor_request(1, 1, {"%01#MDD00001", "%01#MDD00002"}, {"%01#MCR0001"});
  EXPECT_EQ(monitor(two_words),
            (Frames{"%01#MDFFFFFF", "%01#MDD00001", "%01#MDD00002", "%01#MCFFFFF", "%01#MCR0001",
                    "<01#MG"}))
      << "a cleared memory differs from every list; a second word page needs '<'";
  // The same read as it goes on the line, with check code "14" and CR.
  EXPECT_EQ(line_->sent.back(), "<01#MG" + std::string("14\r"));
  EXPECT_EQ(monitor(two_words), Frames{"<01#MG"}) << "the same lists again: read only";

  const auto contacts_only = monitor_request(1, 1, {}, {"%01#MCR0001"});
  // Only the word list changed, so only the words are cleared; with no second word page the read
  // starts with '%'.
  EXPECT_EQ(monitor(contacts_only), (Frames{"%01#MDFFFFFF", "%01#MG"}));
  EXPECT_EQ(monitor(contacts_only), Frames{"%01#MG"});

  const auto nothing = monitor_request(1, 1, {}, {});
  // The contact list registered earlier is cleared, and with nothing registered no read follows.
  EXPECT_EQ(monitor(nothing), Frames{"%01#MCFFFFF"});
  EXPECT_EQ(monitor(nothing), Frames{}) << "nothing registered, nothing asked: no frame";

  // Station 0 is the station the port is attached to, written "EE".
  const auto here = monitor_request(1, 0, {"%EE#MDD00001"}, {});
  EXPECT_EQ(monitor(here), (Frames{"%EE#MDFFFFFF", "%EE#MDD00001", "%EE#MG"}));
}

TEST_F(MonitorTest, ListsTheStationRefusedAreNotRemembered) {
  const auto words = monitor_request(1, 1, {"%01#MDD00001"}, {});
  refuse_registrations_ = true;
  // The clear goes through and the refused registration stops the request before the contact list
  // and the read.
  EXPECT_EQ(monitor(words), (Frames{"%01#MDFFFFFF", "%01#MDD00001"}))
      << "a refused registration ends the request with success, unread";
  refuse_registrations_ = false;
  EXPECT_EQ(monitor(words), (Frames{"%01#MDFFFFFF", "%01#MDD00001", "%01#MCFFFFF", "%01#MG"}))
      << "registered again, not taken as registered";
  EXPECT_EQ(monitor(words), Frames{"%01#MG"});
}

TEST_F(MonitorTest, RememberedListsOutliveTheManagerAndFollowTheStation) {
  const auto station1 = monitor_request(1, 1, {"%01#MDD00001"}, {});
  const auto station2 = monitor_request(1, 2, {"%02#MDD00001"}, {});
  monitor(station1);
  // Station 2 does not match what is remembered for station 1, so its lists are cleared,
  // registered and read: four frames.
  EXPECT_EQ(monitor(station2).size(), 4u);
  // The lists are in the shared blocks: a manager started afresh reads
  // only, for either station.
  port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
  use_virtual_time(*port_);
  ASSERT_EQ(open(1), 0);
  EXPECT_EQ(monitor(station1), Frames{"%01#MG"});
  EXPECT_EQ(monitor(station2), Frames{"%02#MG"});
}

TEST_F(MonitorTest, AFailedFrameEndsTheRequestWithItsResult) {
  // No frame gets any reply, so the first frame, the word clear, ends the request with
  // `kErrNoReply`.
  line_->answer = [](const std::string&) { return std::string(); };
  const auto words = monitor_request(1, 1, {"%01#MDD00001"}, {});
  EXPECT_EQ(monitor(words, kErrNoReply).front(), "%01#MDFFFFFF");
}

}  // namespace
