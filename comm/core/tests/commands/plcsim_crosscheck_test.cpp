// The frames the library builds and its reading of replies, checked
// against the bundled PLC simulator's protocol engine in this process: the
// simulator's answer, as the manager would store it (from its fourth
// character), is read back with the library's own parsing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_template.h"
#include "commands/contact_read.h"
#include "plclink/codes.h"
#include "plcsim/channel.h"
#include "plcsim/check_code.h"
#include "commands/reply_parsing.h"

namespace {

using namespace plclink;

class SimulatorCrossCheck : public ::testing::Test {
 protected:
  // Sends a frame text as the manager frames it; the stored reply, or an
  // empty text when the simulator does not answer.
  std::string exchange(std::string_view frame) {
    const std::string wire = channel_.handle(plcsim::add_check_code(frame)).wire;
    return wire.size() > 3 ? wire.substr(3) : std::string();
  }

  // A contact read as QorRCCb runs it, without a manager.
  int read(int station, int kind, int start, int count, std::vector<std::int16_t>& bits,
           std::vector<std::string>* frames = nullptr) {
    ContactSpan span;
    if (!contact_span(start, count, span)) return kErrBadArgument;
    char frame[64];
    if (!contact_read_frame(frame, station, kind, span)) return kErrBadArgument;
    if (frames) frames->push_back(frame);
    std::string reply = exchange(frame);
    if (const int classified = classify_data_reply(reply); classified != kOk) return classified;
    std::vector<std::uint16_t> words(static_cast<std::size_t>(span.words()));
    int filled = 0;
    if (!take_contact_words(part_data(reply, 3), words, filled)) return kErrBadReply;
    while (announces_more_parts(reply)) {
      const std::string next = std::string("%") + station_text(station).c_str() + "&";
      if (frames) frames->push_back(next);
      reply = exchange(next);
      const int classified = classify_response(reply, is_continuation_frame(next), kOk);
      if (classified != kOk && classified != kMoreFrames) return classified;
      if (!take_contact_words(part_data(reply, 0), words, filled)) return kErrBadReply;
    }
    if (filled != span.words()) return kErrBadReply;
    bits.assign(static_cast<std::size_t>(count), 0);
    expand_contacts(words, start, count, bits.data());
    return kOk;
  }

  plcsim::PlcModel model_;
  plcsim::FaultScript faults_;
  plcsim::FrameLog log_;
  plcsim::Channel channel_{model_, faults_, log_, 1};
};

TEST_F(SimulatorCrossCheck, ContactReadsMatchWhatTheSimulatorHolds) {
  struct Case {
    int station;
    int kind;
    plcsim::Area area;
    int start;
    int count;
  };
  const Case cases[] = {
      {1, kDeviceX, plcsim::Area::X, 0, 20},
      {2, kDeviceR, plcsim::Area::R, 15, 2},
      {3, kDeviceY, plcsim::Area::Y, 37, 100},
      {4, kDeviceL, plcsim::Area::L, 0, 16},
      {5, kDeviceR, plcsim::Area::R, 0, 432},  // 27 words: one frame
      {6, kDeviceR, plcsim::Area::R, 0, 464},  // 29 words: two parts
      {7, kDeviceX, plcsim::Area::X, 9, 455},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("station " + std::to_string(c.station));
    for (int contact = c.start; contact < c.start + c.count; ++contact) {
      model_.set_contact(c.station, c.area, contact, (contact * 7 + c.station) % 3 == 0);
    }
    std::vector<std::int16_t> bits;
    ASSERT_EQ(read(c.station, c.kind, c.start, c.count, bits), kOk);
    for (int i = 0; i < c.count; ++i) {
      ASSERT_EQ(bits[static_cast<std::size_t>(i)],
                model_.contact(c.station, c.area, c.start + i) ? 1 : 0)
          << "contact " << c.start + i;
    }
  }
}

TEST_F(SimulatorCrossCheck, LongAnswersComeInPartsAndEachPartReadsAsTheLibraryExpects) {
  std::vector<std::string> frames;
  std::vector<std::int16_t> bits;
  ASSERT_EQ(read(1, kDeviceR, 0, 464, bits, &frames), kOk);
  EXPECT_EQ(frames, (std::vector<std::string>{"%01#RCCR00000028", "%01&"}));
  frames.clear();
  ASSERT_EQ(read(0, kDeviceR, 0, 464, bits, &frames), kOk);
  EXPECT_EQ(frames, (std::vector<std::string>{"%EE#RCCR00000028", "%EE&"}));
}

TEST_F(SimulatorCrossCheck, ErrorRepliesGiveThePlcCode) {
  plcsim::Fault refused;
  refused.kind = plcsim::FaultKind::error_reply;
  refused.error_code = "A3";
  faults_.add(refused);
  std::vector<std::int16_t> bits;
  EXPECT_EQ(read(1, kDeviceX, 0, 16, bits), -163);
  // A contact word beyond the model's area.
  model_.set_highest_address(plcsim::Area::X, 10);
  const int result = read(1, kDeviceX, 16 * 20, 16, bits);
  EXPECT_LT(result, 0);
  EXPECT_GE(result, kPlcCodeLowest);
}

}  // namespace
