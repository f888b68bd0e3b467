// Mail definitions in memory: defaults, the kind-selected fields, the
// comparison the editor uses to see a change, and the array.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "csvexport/mail_data.h"

namespace {

// A definition made by the default constructor reads number -1, the relay trigger kind, trigger
// and event number 0, relay device {1, 1, 0}, and informing of relay and event both on; every
// other text and flag it checks is empty or off.
TEST(MailData, NewDefinitionHoldsTheDefaults) {
  const CMailData d;
  EXPECT_EQ(d.GetNumber(), -1);
  EXPECT_FALSE(d.GetExecute());
  EXPECT_EQ(d.GetTriggerKind(), kMailTriggerRelay);
  EXPECT_EQ(d.GetTriggerNo(), 0);
  EXPECT_TRUE(d.GetComment().empty());
  EXPECT_TRUE(d.GetAddress(0).empty());
  EXPECT_FALSE(d.GetCellData());
  EXPECT_FALSE(d.GetAttachBook(0));
  EXPECT_FALSE(d.GetAttachBook(1));
  EXPECT_FALSE(d.GetAttachFile());
  EXPECT_FALSE(d.GetCompress());
  EXPECT_TRUE(d.GetInformRelay());
  // The expected RelayDevice is wrapped in parentheses so that the macro takes its braced
  // initializer as one argument.
  EXPECT_EQ(d.GetRelayDevice(), (CMailData::RelayDevice{1, 1, 0}));
  EXPECT_TRUE(d.GetInformEvent());
  EXPECT_EQ(d.GetEventNo(), 0);
}

// Each kind argument picks the field for 0 and 1; any other value, negative ones included, falls
// to the last field, so SetAddress(7) writes the Bcc that GetAddress(2) and GetAddress(-1) both
// read.
TEST(MailData, KindArgumentSelectsTheField) {
  CMailData d;
  d.SetAddress(0, "to@example.com");
  d.SetAddress(1, "cc@example.com");
  d.SetAddress(7, "bcc@example.com");  // any other kind is Bcc
  EXPECT_EQ(d.GetAddress(0), "to@example.com");
  EXPECT_EQ(d.GetAddress(1), "cc@example.com");
  EXPECT_EQ(d.GetAddress(2), "bcc@example.com");
  EXPECT_EQ(d.GetAddress(-1), "bcc@example.com");

  // SetCellArea sets both cells at once; SetCell(5, ...) then replaces only the end cell, and the
  // start cell keeps A1.
  d.SetCellArea("A1", "B2");
  EXPECT_EQ(d.GetCell(0), "A1");
  EXPECT_EQ(d.GetCell(1), "B2");
  d.SetCell(5, "C3");  // any other kind is the end cell
  EXPECT_EQ(d.GetCell(0), "A1");
  EXPECT_EQ(d.GetCell(1), "C3");

  // Kind 3 lands on update-all-sheets, which GetAttachBook(1) reads, while the attach-book flag at
  // kind 0 stays false.
  d.SetAttachBook(3, true);  // any other kind is update-all-sheets
  EXPECT_FALSE(d.GetAttachBook(0));
  EXPECT_TRUE(d.GetAttachBook(1));
}

// Every field, changed on its own, makes two definitions differ; a copy
// is the same.
TEST(MailData, IsSameDataSeesEveryField) {
  // Each entry changes one field away from its default; the three relay device entries each change
  // one part, and SetAttachFile is changed once by its flag and once by its names.
  const std::vector<std::pair<const char*, std::function<void(CMailData&)>>> changes = {
      {"number", [](CMailData& d) { d.SetNumber(5); }},
      {"execute", [](CMailData& d) { d.SetExecute(true); }},
      {"comment", [](CMailData& d) { d.SetComment("x"); }},
      {"trigger kind", [](CMailData& d) { d.SetTriggerKind(kMailTriggerEvent); }},
      {"trigger number", [](CMailData& d) { d.SetTriggerNo(3); }},
      {"subject", [](CMailData& d) { d.SetSubject("x"); }},
      {"to", [](CMailData& d) { d.SetAddress(0, "x"); }},
      {"cc", [](CMailData& d) { d.SetAddress(1, "x"); }},
      {"bcc", [](CMailData& d) { d.SetAddress(2, "x"); }},
      {"message", [](CMailData& d) { d.SetMessageText("x"); }},
      {"cell data", [](CMailData& d) { d.SetCellData(true); }},
      {"sheet", [](CMailData& d) { d.SetSheetName("x"); }},
      {"start cell", [](CMailData& d) { d.SetCell(0, "A1"); }},
      {"end cell", [](CMailData& d) { d.SetCell(1, "A1"); }},
      {"attach book", [](CMailData& d) { d.SetAttachBook(0, true); }},
      {"update all sheets", [](CMailData& d) { d.SetAttachBook(1, true); }},
      {"attach flag", [](CMailData& d) { d.SetAttachFile(true, ""); }},
      {"attach names", [](CMailData& d) { d.SetAttachFile(false, "/a"); }},
      {"compress", [](CMailData& d) { d.SetCompress(true); }},
      {"inform relay", [](CMailData& d) { d.SetInformRelay(false); }},
      {"relay node", [](CMailData& d) { d.SetRelayDevice(2, 1, 0); }},
      {"relay kind", [](CMailData& d) { d.SetRelayDevice(1, 2, 0); }},
      {"relay number", [](CMailData& d) { d.SetRelayDevice(1, 1, 9); }},
      {"inform event", [](CMailData& d) { d.SetInformEvent(false); }},
      {"event number", [](CMailData& d) { d.SetEventNo(12); }},
  };
  const CMailData base;
  for (const auto& [name, change] : changes) {
    // The fresh copy must first compare equal, so the unequal result after the change can only
    // come from that one field.
    CMailData changed = base;
    EXPECT_TRUE(changed.IsSameData(base)) << name;
    change(changed);
    EXPECT_FALSE(changed.IsSameData(base)) << name;
    // The comparison is checked in both directions, so neither side's fields can be skipped.
    EXPECT_FALSE(base.IsSameData(changed)) << name;
  }
}

TEST(MailDataArray, GrowsWithDefaultsAndHandsOutCopies) {
  CMailDataArray array;
  CMailData d;
  d.SetSubject("third");
  // SetAtGrow at index 2 on an empty array fills indexes 0 and 1 with default definitions, giving
  // a size of 3.
  array.SetAtGrow(2, d);
  ASSERT_EQ(array.GetSize(), 3);
  EXPECT_TRUE(array.GetAt(0).IsSameData(CMailData()));
  EXPECT_EQ(array.GetAt(2).GetSubject(), "third");

  // Editing the local copy leaves the stored entry unchanged until SetAt writes it back.
  CMailData copy = array.GetAt(2);
  copy.SetSubject("changed");
  EXPECT_EQ(array.GetAt(2).GetSubject(), "third");
  array.SetAt(2, copy);
  EXPECT_EQ(array.GetAt(2).GetSubject(), "changed");
  // Add appends after the three entries and returns the new index 3, so the size becomes 4.
  EXPECT_EQ(array.Add(d), 3);

  // With size 4, index 4 and index -1 are both out of range; SetAtGrow grows only for an index
  // that is not negative.
  EXPECT_THROW(array.GetAt(4), std::out_of_range);
  EXPECT_THROW(array.GetAt(-1), std::out_of_range);
  EXPECT_THROW(array.SetAt(4, d), std::out_of_range);
  EXPECT_THROW(array.SetAtGrow(-1, d), std::out_of_range);
}

}  // namespace
