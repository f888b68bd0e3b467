// The mail definition class and its file, as the mail programs and the
// main program reach them: through the shared library.
#include <gtest/gtest.h>

#include <string>

#include "csvexport/mail_data.h"
#include "testsupport/environment.h"

namespace {

TEST(CsvexportApi, DefinitionsRoundTripThroughTheLibrary) {
  CMailDataArray written;
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    CMailData d;
    d.SetSubject("mail " + std::to_string(i + 1));
    d.SetExecute(i % 3 == 0);
    written.Add(d);
  }
  const std::string folder = testsupport::make_temp_dir("maildata").string();
  ASSERT_EQ(WriteMailDataFile(folder, true, written), kWriteMailDataOk);

  bool execute = false;
  std::string version;
  CMailDataArray read;
  ASSERT_EQ(ReadMailDataFile(folder, execute, read, version), kReadMailDataOk);
  EXPECT_TRUE(execute);
  ASSERT_EQ(read.GetSize(), kMailDefinitionCount);
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    CMailData expected = written.GetAt(i);
    expected.SetNumber(static_cast<std::int16_t>(i + 1));
    EXPECT_TRUE(read.GetAt(i).IsSameData(expected)) << i;
  }
}

}  // namespace
