// The exports as a program sees them: plccmd and plclink loaded as shared
// libraries, without a manager.
#include <gtest/gtest.h>

#include "plccmd/plccmd.h"
#include "plclink/plclink.h"

namespace {

// A zeroed OpenRecord stands for no open task, so each command returns kErrTaskNotOpen and also
// leaves it in the record's result field, read here through unary plus as a plain integer.
TEST(PlccmdApi, CommandsAnswerWithTheirCodesWithoutAnOpenTask) {
  plclink::OpenRecord closed{};
  std::int16_t words[2] = {0x7777, 0x7777};
  EXPECT_EQ(QorReadNew(&closed, 1, plclink::kDeviceDT, 0, -1, 2, words, 1),
            plclink::kErrTaskNotOpen);
  EXPECT_EQ(+closed.result, plclink::kErrTaskNotOpen);
  EXPECT_EQ(QorWrite2048(&closed, 1, plclink::kDeviceWR, 0, -1, 2, words, 1),
            plclink::kErrTaskNotOpen);
  EXPECT_EQ(QorWCP(&closed, 1, plclink::kDeviceR, 0, 2, words, 1), plclink::kErrTaskNotOpen);
  // Argument checks come before the task check. A count of zero gives kErrCountBelowOne and a null
  // record gives kErrBadArgument even though no task is open, and the buffer keeps its 0x7777.
  EXPECT_EQ(QorWrdRead(&closed, 1, plclink::kDeviceDT, 0, -1, 0, words),
            plclink::kErrCountBelowOne);
  EXPECT_EQ(QorRead(nullptr, 1, plclink::kDeviceDT, 0, -1, 2, words), plclink::kErrBadArgument);
  EXPECT_EQ(words[0], 0x7777);

  plclink::PlcStatus status{};
  EXPECT_EQ(QorExRT(&closed, 1, &status), plclink::kErrTaskNotOpen);
}

TEST(PlccmdApi, ProgressWindowsRunHeadlessByDefault) {
  // Create returns false here, yet the dialog still keeps the message it is given and its own
  // fixed text.
  plccmd::CProgressDlg dialog(0);
  EXPECT_FALSE(dialog.Create());
  dialog.SetMessage("text");
  EXPECT_EQ(dialog.fields().message, "text");
  EXPECT_FALSE(dialog.fields().fixed_text.empty()) << "the library's own texts";
}

}  // namespace
