// The copy list holds its entries by value: what a command reads is a copy,
// and only what it writes back with SetAtGrow changes the list.
#include "plcextlib/ic_file_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CIcFileCopy entry_of(const char* base, const char* path) {
  CIcFileCopy entry(base, path, kIcStatusShowExtension);
  entry.AddExtInfo(CIcExtInfo("PRG", 600));
  entry.AddExtInfo(CIcExtInfo("CMT", kIcFileAbsent));
  return entry;
}

TEST(IcCopyList, EntriesAndTheirCopiesAreIndependent) {
  IcCopyList list;
  ASSERT_EQ(list.Add(entry_of("MAIN", "/tmp/x/MAIN")), 0);

  CIcFileCopy read = list.GetAt(0);
  read.SetStatus(kIcStatusFailed);
  read.AddExtInfo(CIcExtInfo("DAT", 2));
  EXPECT_EQ(list.GetAt(0).GetStatus(), kIcStatusShowExtension);
  EXPECT_EQ(list.GetAt(0).GetExtInfoSize(), 2);

  list.SetAtGrow(0, read);
  read.SetStatus(kIcStatusDone);
  const CIcFileCopy stored = list.GetAt(0);
  EXPECT_EQ(stored.GetStatus(), kIcStatusFailed);
  EXPECT_EQ(stored.GetExtInfoSize(), 3);
  EXPECT_STREQ(stored.GetFileName(), "MAIN");
  EXPECT_STREQ(stored.GetTempName(), "/tmp/x/MAIN");
  EXPECT_STREQ(stored.GetExtInfo(0).GetExtName(), "PRG");
  EXPECT_EQ(stored.GetExtInfo(0).GetFileSize(), 600);
  EXPECT_EQ(stored.GetExtInfo(1).GetFileSize(), kIcFileAbsent);

  // A copy of the whole list is a list of its own.
  IcCopyList copy = list;
  copy.SetAtGrow(0, entry_of("OTHER", "/tmp/y/OTHER"));
  EXPECT_STREQ(list.GetAt(0).GetFileName(), "MAIN");
}

TEST(IcCopyList, OutsideTheListAndTheEntry) {
  IcCopyList list;
  list.Add(entry_of("A", "/a"));
  // Growing fills the gap with empty entries.
  list.SetAtGrow(3, entry_of("D", "/d"));
  ASSERT_EQ(list.GetSize(), 4);
  EXPECT_STREQ(list.GetAt(1).GetFileName(), "");
  EXPECT_EQ(list.GetAt(1).GetExtInfoSize(), 0);
  EXPECT_STREQ(list.GetAt(3).GetFileName(), "D");
  list.SetAtGrow(-1, entry_of("X", "/x"));
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_STREQ(list.GetAt(9).GetFileName(), "");

  // An extension outside the entry is one the commands skip.
  const CIcFileCopy entry = list.GetAt(0);
  for (int j : {-1, 2, 100}) {
    EXPECT_STREQ(entry.GetExtInfo(j).GetExtName(), "") << j;
    EXPECT_LT(entry.GetExtInfo(j).GetFileSize(), kIcFileAbsent) << j;
  }
  // Null texts make empty ones.
  const CIcFileCopy empty(nullptr, nullptr);
  EXPECT_STREQ(empty.GetFileName(), "");
  EXPECT_STREQ(CIcExtInfo(nullptr, 0).GetExtName(), "");
}

}  // namespace
