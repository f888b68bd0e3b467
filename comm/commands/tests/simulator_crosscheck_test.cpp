// The frames of the block and contact commands, fed to the bundled PLC
// simulator's protocol engine in this process: every frame must fit the
// line, its answer must come in one part and pass the library's checks of
// a frame's own answer, and what the library decodes or writes must be
// what the simulated PLC holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "block_transfer.h"
#include "command_frame.h"
#include "plclink/codes.h"
#include "plcsim/channel.h"
#include "plcsim/check_code.h"
#include "plcsim/protocol_codes.h"
#include "commands/reply_parsing.h"
#include "single_contacts.h"

namespace {

using namespace plccmd;

class SimulatorCrossCheck : public ::testing::Test {
 protected:
  // The reply as the manager stores it (without start character and
  // station); empty when the simulator does not answer.
  std::string exchange(const std::string& frame) {
    // The check code is added before sending, and the limit is checked on the frame as it goes on
    // the line.
    const std::string wire = plcsim::add_check_code(frame);
    // Frames that start with the long start character may fill the long limit; all others must fit
    // the normal one.
    const std::size_t limit =
        frame[0] == kStartLong ? plcsim::kLongFrameLimit : plcsim::kNormalFrameLimit;
    EXPECT_LE(wire.size(), limit) << frame;
    const std::string answer = channel_.handle(wire).wire;
    EXPECT_LE(answer.size(), limit) << frame;
    // The first three characters are dropped, so an answer of three characters or fewer comes back
    // empty.
    return answer.size() > 3 ? answer.substr(3) : std::string();
  }

  // A block transfer as the commands run it, frame by frame.
  int transfer(BlockKind kind, const BlockRequest& request, bool long_frames,
               std::vector<std::string>* texts = nullptr) {
    const auto frames = block_frames(kind, request, long_frames);
    // Frames that cannot be built come back as a bad argument without anything reaching the
    // simulator.
    if (!frames) return plclink::kErrBadArgument;
    for (std::size_t i = 0; i < frames->texts.size(); ++i) {
      if (texts != nullptr) texts->push_back(frames->texts[i]);
      const std::string reply = exchange(frames->texts[i]);
      EXPECT_FALSE(plclink::announces_more_parts(reply)) << "one part per frame";
      // Each answer is checked against the frame it belongs to, by its index, and for reads its
      // words go into request.words; the first failing frame ends the transfer with its result.
      if (const int result = take_block_answer(kind, *frames, i, reply, request.words);
          result != plclink::kOk) {
        return result;
      }
    }
    return plclink::kOk;
  }

  plcsim::PlcModel model_;
  plcsim::FaultScript faults_;
  plcsim::FrameLog log_;
  plcsim::Channel channel_{model_, faults_, log_, 1};
};

// The request only points at the caller's words, so the vector must outlive it, and its count is
// the vector's size.
BlockRequest block(int station, int area, int first, int bank, std::vector<std::int16_t>& words) {
  BlockRequest request;
  request.station = station;
  request.area = area;
  request.first = first;
  request.bank = bank;
  request.count = static_cast<int>(words.size());
  request.words = words.data();
  return request;
}

std::vector<std::int16_t> pattern(int count, int seed) {
  std::vector<std::int16_t> words;
  // The words wrap to 16 bits, and each case gets a new seed, so words left in the simulator by an
  // earlier case cannot pass for this case's words.
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::int16_t>(seed * 7919 + i * 31));
  return words;
}

TEST_F(SimulatorCrossCheck, WordWritesThenReadsGiveBackTheWordsInEveryFormAndSize) {
  struct Case {
    const char* name;
    int area;
    plcsim::Area sim_area;
    int first;
    int bank;
    int count;
    bool long_frames;
  };
  const Case cases[] = {
      {"one word", plclink::kDeviceDT, plcsim::Area::DT, 0, kNoBank, 1, false},
      {"one frame", plclink::kDeviceDT, plcsim::Area::DT, 100, kNoBank, 24, false},
      {"one more", plclink::kDeviceDT, plcsim::Area::DT, 100, kNoBank, 25, false},
      {"registers past 16 bits", plclink::kDeviceSpecialDT, plcsim::Area::DT, 90000, kNoBank, 3, false},
      {"up to the last register", plclink::kDeviceDT, plcsim::Area::DT, 99950, kNoBank, 50, false},
      {"link words", plclink::kDeviceLD, plcsim::Area::LD, 5, kNoBank, 49, false},
      {"banked", plclink::kDeviceFL, plcsim::Area::FL, 10, 2, 45, false},
      {"long", plclink::kDeviceDT, plcsim::Area::DT, 0, kNoBank, 1013, true},
      {"long banked", plclink::kDeviceFL, plcsim::Area::FL, 0, 1, 1009, true},
      {"set values", plclink::kDeviceSV, plcsim::Area::SV, 2, kNoBank, 30, false},
      {"elapsed values", plclink::kDeviceEV, plcsim::Area::EV, 2, kNoBank, 3, false},
      {"index pair", 13, plcsim::Area::IX, 0, kNoBank, 2, false},
      {"index register", 13, plcsim::Area::IX, 1, kNoBank, 1, false},
  };
  int seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = pattern(c.count, seed++);
    ASSERT_EQ(transfer(BlockKind::word_write, block(3, c.area, c.first, c.bank, written),
                       c.long_frames),
              plclink::kOk);
    // A case without a bank is looked up in the simulator's bank 0.
    const int bank = c.bank == kNoBank ? 0 : c.bank;
    for (int i = 0; i < c.count; ++i) {
      ASSERT_EQ(model_.word(3, c.sim_area, c.first + i, bank),
                static_cast<std::uint16_t>(written[static_cast<std::size_t>(i)]))
          << "word " << i;
    }
    // The words are read back over the same frames and must equal what was written, in both size
    // and order.
    std::vector<std::int16_t> read(static_cast<std::size_t>(c.count));
    ASSERT_EQ(transfer(BlockKind::word_read, block(3, c.area, c.first, c.bank, read),
                       c.long_frames),
              plclink::kOk);
    EXPECT_EQ(read, written);
  }
}

TEST_F(SimulatorCrossCheck, ContactWordsAreTheContactsSixteenToAWord) {
  for (const bool long_frames : {false, true}) {
    SCOPED_TRACE(long_frames);
    auto written = pattern(long_frames ? 520 : 30, 5);
    ASSERT_EQ(transfer(BlockKind::contact_word_write,
                       block(2, plclink::kDeviceWR, 3, kNoBank, written), long_frames),
              plclink::kOk);
    for (int bit = 0; bit < 16; ++bit) {
      // Word 3 holds contacts 48 to 63: bit b of the first word written is contact 3 × 16 + b.
      EXPECT_EQ(model_.contact(2, plcsim::Area::R, 3 * 16 + bit), ((written[0] >> bit) & 1) != 0);
    }
    std::vector<std::int16_t> read(written.size());
    ASSERT_EQ(transfer(BlockKind::contact_word_read, block(2, plclink::kDeviceWR, 3, kNoBank, read),
                       long_frames),
              plclink::kOk);
    EXPECT_EQ(read, written);
  }
}

TEST_F(SimulatorCrossCheck, SingleContactsAreNamedAsThePlcNamesThem) {
  std::vector<std::int16_t> areas = {plclink::kDeviceX, plclink::kDeviceY, plclink::kDeviceR,
                                     plclink::kDeviceL, plclink::kDeviceT, plclink::kDeviceC,
                                     plclink::kDeviceP, plclink::kDeviceE, plclink::kDeviceR,
                                     plclink::kDeviceY};
  std::vector<std::int16_t> addresses = {0, 0x2F, 9010 % 4096, 17, 12, 99, 5, 8, 1, 3};
  std::vector<std::int16_t> values = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1};
  ContactList list;
  list.count = static_cast<int>(areas.size());
  list.station = 4;
  list.areas = areas.data();
  list.addresses = addresses.data();
  list.values = values.data();
  const auto writes = contact_frames(list, Direction::write);
  ASSERT_TRUE(writes);
  // Ten contacts need two write frames.
  ASSERT_EQ(writes->size(), 2u);
  for (const auto& frame : *writes) {
    // Each write frame's answer must be the contact write's echo.
    EXPECT_EQ(classify_echoed_reply(exchange(frame), kContactWriteEcho), plclink::kOk) << frame;
  }
  const auto reads = contact_frames(list, Direction::read);
  ASSERT_TRUE(reads);
  std::vector<std::int16_t> read_values(values.size(), -1);
  for (std::size_t i = 0; i < reads->size(); ++i) {
    // Frame i's values go to slot i × kContactsPerFrame, and the last frame fills only the slots
    // left.
    const std::size_t at = i * kContactsPerFrame;
    const std::size_t n = std::min<std::size_t>(kContactsPerFrame, values.size() - at);
    ASSERT_EQ(decode_contact_values(exchange((*reads)[i]),
                                    std::span<std::int16_t>(read_values.data() + at, n)),
              plclink::kOk)
        << (*reads)[i];
  }
  EXPECT_EQ(read_values, values);
}

TEST_F(SimulatorCrossCheck, RefusalsComeBackAsThePlcsCodes) {
  // With DT ending at 99, a 30-word read from 90 runs past the end and the PLC's refusal comes
  // back as -61.
  model_.set_highest_address(plcsim::Area::DT, 99);
  std::vector<std::int16_t> words(30);
  EXPECT_EQ(transfer(BlockKind::word_read, block(1, plclink::kDeviceDT, 90, kNoBank, words), false),
            -61);
  // A station that does not take long frames does not answer them.
  plcsim::StationStatus plain = model_.status(1);
  plain.extended_commands = false;
  model_.set_status(1, plain);
  std::vector<std::string> texts;
  EXPECT_EQ(transfer(BlockKind::word_read, block(1, plclink::kDeviceDT, 0, kNoBank, words), true,
                     &texts),
            plclink::kErrBadReply);
  // The long frame did go out, starting with "<" for station 01.
  EXPECT_EQ(texts.front().substr(0, 4), "<01#");
}

}  // namespace
