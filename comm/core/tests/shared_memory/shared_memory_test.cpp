// Unit shared memory: the "#37" reply parser (pure and through a request
// record, as the command library calls it), the value-list decoding, and
// the commands against the stand-in manager for what the simulator does
// not give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plclink/plclink.h"
#include "commands/reply_parsing.h"
#include "shared_memory/shared_memory_replies.h"
#include "transport/transaction_lock.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;

// Appends the tail that marks a reply as one of several parts: announces_more_parts reports it,
// and the parser then returns kMoreFrames instead of kOk, as the "more to come" rows show.
std::string more(const std::string& text) { return text + "**&\r"; }

// Decimal text of REQ_TEXT, the first field of each step scripted through start().
const std::string kText = std::to_string(REQ_TEXT);

// Each row feeds one reply to parse_37_part and then to Parse37Reply. It checks how many elements
// were written, the result and their values, and that nothing past the room changed.
TEST(Parse37, DecodesOnePartIntoTheElementsLeft) {
  struct Row {
    const char* name;
    std::string reply;
    int type;
    // Number of elements the parser may write; the buffer below is one longer, so a guard value
    // sits just past it.
    std::size_t room;
    // Count of elements written: parse_37_part returns it as part.next, and Parse37Reply returns
    // it as the offset of the pointer it gives back.
    std::size_t next;
    int result;
    std::vector<std::uint16_t> values;
  };
  // Each four-hex word comes low byte first, so "3412" decodes to 0x1234; type 15 decodes the same
  // way. With type 14 each two hex digits make one element, so "A55A" gives 0xA5 and 0x5A. A reply
  // without "$37" ("a further part") still decodes as data. Failing rows keep what came before the
  // failure: "0100" "0G00" leaves 1, and three elements with room for two leave 1 and 2. A
  // trailing "02", shorter than a word, is dropped and the row still returns kOk.
  const Row rows[] = {
      {"four words", stored("$37" "3412" "CDAB" "0100" "FFFF"), 0, 8, 4, kOk,
       {0x1234, 0xABCD, 0x0001, 0xFFFF}},
      {"more to come", more("$37" "3412" "CDAB"), 15, 8, 2, kMoreFrames, {0x1234, 0xABCD}},
      {"a further part", stored("0100"), 0, 8, 1, kOk, {0x0001}},
      {"bytes", stored("$37" "A55A"), 14, 8, 2, kOk, {0xA5, 0x5A}},
      // More elements than were asked for answer another read.
      {"never past the last element", stored("$37" "0100" "0200" "0300"), 0, 2, 2, kErrBadReply,
       {1, 2}},
      {"the PLC's code", stored("!A3"), 0, 8, 0, -163, {}},
      {"a garbled value", stored("$37" "0100" "0G00"), 0, 8, 1, kErrBadReply, {1}},
      {"a type the units lack", stored("$37" "0100"), 2, 8, 0, kErrBadArgument, {}},
      {"half an element is no element", stored("$37" "0100" "02"), 0, 8, 1, kOk, {1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // One slot more than the room, filled with 0x7777, so any write past the room shows in the
    // check below.
    std::vector<std::uint16_t> elements(r.room + 1, 0x7777);
    const Part37 part = parse_37_part(r.reply, r.type, std::span(elements.data(), r.room), 0);
    EXPECT_EQ(part.next, r.next);
    EXPECT_EQ(part.result, r.result);
    // Only the first part.next elements are compared, so a row that fails partway still checks the
    // values decoded before the failure.
    EXPECT_EQ(std::vector<std::uint16_t>(elements.begin(), elements.begin() + static_cast<long>(part.next)),
              r.values);
    EXPECT_EQ(elements[r.room], 0x7777);

    // The same through a request record, the way the command library
    // calls it: from an element in the middle of its array.
    RequestRecord record{};
    // The reply text goes into the record's data buffer, where Parse37Reply reads it; the record
    // was zeroed just above.
    std::memcpy(record.data, r.reply.data(), r.reply.size());
    // Room elements from index 1 with a guard at each end: array[0] catches a write before the
    // start, and array[room + 1] catches one past the end.
    std::vector<std::uint16_t> array(r.room + 2, 0x7777);
    // The last pointer is inclusive, so &array[1] to &array[r.room] covers r.room elements. The
    // returned pointer lies just past the last element written, and the result lands in
    // record.result.
    std::uint16_t* next = Parse37Reply(record, r.type, &array[1], &array[r.room]);
    EXPECT_EQ(record.result, r.result);
    EXPECT_EQ(next, &array[1] + r.next);
    EXPECT_EQ(array[0], 0x7777);
    EXPECT_EQ(array[r.room + 1], 0x7777);
  }
}

// A value list holds its capacity in slot 0, its fill index (the next free slot) in slot 1, and
// values from slot 2 on; each row appends one reply part and checks the result and the new fill.
TEST(Parse37, ValueListsTakeAPartWholeOrNotAtAll) {
  struct Row {
    const char* name;
    std::string reply;
    int capacity;
    int result;
    int fill;
  };
  // With capacity 6 and fill 2, two values raise the fill to 4. With capacity 4 the same two
  // values end with fill 3 and kErrBadArgument, and three values leave the fill at 2. A refused
  // reply ("!41") leaves the fill alone and returns a negative code.
  const Row rows[] = {
      {"room to spare", stored("$37" "0100" "0200"), 6, kOk, 4},
      {"more to come", more("$37" "0100" "0200"), 6, kMoreFrames, 4},
      {"the last slot fills the list", stored("$37" "0100" "0200"), 4, kErrBadArgument, 3},
      {"no room for the part", stored("$37" "0100" "0200" "0300"), 4, kErrBadArgument, 2},
      {"the PLC's code", stored("!41"), 6, -41, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::int32_t> list(static_cast<std::size_t>(r.capacity), 0);
    list[0] = r.capacity;
    list[1] = 2;
    ValueListWriter writer(list.data());
    // The more-parts classification is made here and handed in; append_37_part returns it, kOk or
    // kMoreFrames, when the part is taken.
    const int classified = announces_more_parts(r.reply) ? kMoreFrames : kOk;
    EXPECT_EQ(append_37_part(r.reply, 0, writer, classified), r.result);
    EXPECT_EQ(list[1], r.fill);
  }
}

class SharedMemoryTest : public ScriptedManagerTest {};

// Each case gives the call, the frame text expected to go out (empty where no frame may be sent),
// the reply scripted for it and the expected result. The first seven cases are refused before
// anything is sent.
TEST_F(SharedMemoryTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
  std::int16_t elements[4] = {};
  const std::uint16_t values[4] = {};
  // Capacity 10 and fill 5: three values already sit in slots 2 to 4, so a list read appends from
  // slot 5.
  std::vector<std::int32_t> list = {10, 5, 1, 2, 3, 0, 0, 0, 0, 0};
  // The "last bank" frame shows how an address is split: 255 * 1024 + 1020 becomes bank FF (255)
  // with offsets 03FC to 03FF, that is 1020 to 1023. Five elements from there would reach 1024,
  // past bank 255, and are refused.
  run_frame_cases({
      {"37 type 2", [&](OpenRecord& o) { return Qor37(&o, 1, 2, 0, 0, 0, 1, elements); }, "", REQ_TEXT,
       "", kErrBadArgument},
      {"37 count 0", [&](OpenRecord& o) { return Qor37(&o, 1, 0, 0, 0, 0, 0, elements); }, "", REQ_TEXT,
       "", kErrBadArgument},
      {"38 type 3", [&](OpenRecord& o) { return Qor38(&o, 1, 3, 0, 0, 0, 1, values); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"range past bank 255",
       [&](OpenRecord& o) { return QorReadSharedMemory(&o, 1, 0, 0, 255 * 1024 + 1020, 5, elements); },
       "", REQ_TEXT, "", kErrBadArgument},
      {"negative first",
       [&](OpenRecord& o) { return QorWriteSharedMemory(&o, 1, 1, 0, -1, 2, values); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"negative count",
       [&](OpenRecord& o) { return QorReadSharedMemory(&o, 1, 14, 0, 0, -3, elements); }, "", REQ_TEXT,
       "", kErrBadArgument},
      {"list write with another fill index",
       [&](OpenRecord& o) { return qor_smem_write(&o, 1, 0, 0, 0, 0, 4, list.data()); }, "", REQ_TEXT,
       "", kErrBadArgument},
      {"last bank", [&](OpenRecord& o) { return QorReadSharedMemory(&o, 0, 0, 1, 255 * 1024 + 1020, 4, elements); },
       "%EE#37" "0" "01" "FF" "03FC" "03FF", REQ_TEXT, stored("$37" "0100" "0200" "0300" "0400"), kOk},
      {"list read of two words",
       [&](OpenRecord& o) { return qor_smem_read(&o, 0, 0, 0, 0, 0x10, 2, list.data()); },
       "%EE#37" "0" "00" "00" "0010" "0011", REQ_TEXT, stored("$37" "3412" "CDAB"), kOk},
  });
  // The "last bank" read stored "0400" as 4 in its fourth element.
  EXPECT_EQ(elements[3], 4);
  // The list read appended two words at slots 5 and 6, moving the fill from 5 to 7; "3412" became
  // 0x1234.
  EXPECT_EQ(list[1], 7);
  EXPECT_EQ(list[5], 0x1234);
  EXPECT_EQ(list[6], 0xABCD);
}

// Three elements are asked for. The first part brings one and announces more, and the second
// brings none and ends the answer, so the read fails.
TEST_F(SharedMemoryTest, AnAnswerShortOfTheElementsAskedForIsABadReply) {
  start({{kText, "#37", more("$37" "0100"), 0}, {kText, "&", stored(""), 0}});
  std::int16_t elements[3] = {};
  EXPECT_EQ(Qor37(&record_, 1, 0, 0, 0, 0, 3, elements), kErrBadReply);
  EXPECT_EQ(elements[0], 1) << "what came stays";
}

// A late answer to another frame reaching a read: only "$37" with the
// elements asked for, and data parts after it, are taken.
TEST_F(SharedMemoryTest, ReadsTakeOnlyTheAnswerToTheirOwnFrame) {
  std::int16_t elements[3] = {};
  // Capacity 10, fill 2: the list reads start writing at slot 2.
  std::vector<std::int32_t> list = {10, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  run_frame_cases({
      {"37", [&](OpenRecord& o) { return Qor37(&o, 1, 0, 0, 0, 0, 2, elements); },
       "%01#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("$37" "0100" "0200"), kOk},
      {"37 answered by RD", [&](OpenRecord& o) { return Qor37(&o, 2, 0, 0, 0, 0, 2, elements); },
       "%02#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("$RD" "0900" "0900"), kErrBadReply},
      {"37 answered with three elements",
       [&](OpenRecord& o) { return Qor37(&o, 3, 0, 0, 0, 0, 2, elements); },
       "%03#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("$37" "0100" "0200" "0300"),
       kErrBadReply},
      {"37 refused", [&](OpenRecord& o) { return Qor37(&o, 4, 0, 0, 0, 0, 2, elements); },
       "%04#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("!41"), -41},
      {"list read answered by RD",
       [&](OpenRecord& o) { return qor_smem_read(&o, 5, 0, 0, 0, 0, 2, list.data()); },
       "%05#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("$RD" "0900" "0900"), kErrBadReply},
      {"list read answered with three elements",
       [&](OpenRecord& o) { return qor_smem_read(&o, 6, 0, 0, 0, 0, 2, list.data()); },
       "%06#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("$37" "0100" "0200" "0300"),
       kErrBadReply},
      {"list read answered with one element",
       [&](OpenRecord& o) { return qor_smem_read(&o, 7, 0, 0, 0, 0, 2, list.data()); },
       "%07#37" "0" "00" "00" "0000" "0001", REQ_TEXT, stored("$37" "0100"), kErrBadReply},
  });
  // elements is shared by all the cases; after the three-element answer its third slot is still 0.
  EXPECT_EQ(elements[2], 0) << "never past the elements asked for";
  EXPECT_EQ(elements[0], 1);
}

// The first part brings element 0 and announces more. The next part starts again with "$37", so
// the read fails and its value 2 is not stored in element 1.
TEST_F(SharedMemoryTest, ALaterPartThatBeginsAnAnswerIsRefused) {
  start({{kText, "#37", more("$37" "0100"), 0},
         {kText, "&", stored("$37" "0200"), 0}});
  std::int16_t elements[2] = {};
  EXPECT_EQ(Qor37(&record_, 1, 0, 0, 0, 0, 2, elements), kErrBadReply);
  EXPECT_EQ(elements[1], 0);
}

// The first write gets a final "$38" to its first frame, although 40 values need a further frame.
// Every frame of the second write is answered with the more-parts tail, even the last one. The
// library then sends a fourth frame to close the exchange, and "$RC0000" answers it.
TEST_F(SharedMemoryTest, AWriteThePlcEndsEarlyOrAsksMoreOfIsABadReply) {
  start({{kText, "#38", stored("$38"), 0},
         {kText, "%02#38", more(""), 0},
         {kText, "%02", more(""), 0},
         {kText, "#RCC", stored("$RC0000"), 0}});
  const std::vector<std::uint16_t> values(40, 0x0102);
  EXPECT_EQ(Qor38(&record_, 1, 0, 0, 0, 0, 40, values.data()), kErrBadReply)
      << "done before the last frame came";
  EXPECT_EQ(Qor38(&record_, 2, 0, 0, 0, 0, 40, values.data()), kErrBadReply)
      << "asked for more after the last frame";
  // Four frames: one from the first write, two from the second, and the closing frame.
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3], "%02#RCCR00000000") << "the exchange the PLC still held was ended";
  // No transaction lock stays with the record's task after the two failed writes.
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, record_.manager_index));
}

// A cancel word that was not 0 when the write began lets no frame follow
// the first; the values that went stay out of the list.
TEST_F(SharedMemoryTest, AListWriteBegunWithTheCancelWordSetStopsAfterItsFirstFrame) {
  start({{kText, "#38", more(""), 0}});
  // 63 slots: two header slots, 60 values and one spare, so capacity is 63 and fill is 62.
  std::vector<std::int32_t> list(2 + 60 + 1, 0);
  list[0] = static_cast<std::int32_t>(list.size());
  list[1] = 2 + 60;
  for (int i = 0; i < 60; ++i) list[2 + static_cast<std::size_t>(i)] = i;
  record_.cancel = 2;
  // The call returns kMoreFrames after sending one frame.
  EXPECT_EQ(qor_smem_write(&record_, 1, 1, 0, 0, 0, 60, list.data()), kMoreFrames);
  record_.cancel = 0;
  EXPECT_EQ(frame_texts().size(), 1u);
  // The first frame carried 47 values: the fill drops from 62 to 15, and value 47, the first one
  // not sent, moves to slot 2.
  EXPECT_EQ(list[1], 2 + 60 - 47) << "the values of the first frame left the list";
  EXPECT_EQ(list[2], 47) << "the unsent values moved to its start";
}

}  // namespace
