// The tray's state: its tip, the failure state and the menu items.
#include <gtest/gtest.h>

#include "tray/tray_model.h"
#include "texts/mail_texts.h"

namespace {

using namespace mailsender;

// Both languages, started both ways: the error-log item starts disabled until set_failed enables
// it and switches the tip, while Exit is enabled only when not started by the main program.
TEST(Tray, MenuFollowsTheStartAndTheFirstFailure) {
  for (const int language : {0, 1}) {
    const auto texts = MailTexts::load(MAILSENDER_LANG, language);
    ASSERT_TRUE(texts.has_value());
    for (const bool by_main : {false, true}) {
      TrayModel tray(*texts, by_main);
      EXPECT_EQ(tray.tip(), texts->text(kTextTip));
      auto menu = tray.menu();
      // Exactly two items, error log first and Exit second; the checks below index them by that
      // order.
      ASSERT_EQ(menu.size(), 2u);
      EXPECT_EQ(menu[0].command, kCommandErrorLog);
      EXPECT_FALSE(menu[0].enabled) << "no error log before the first failure";
      EXPECT_EQ(menu[1].command, kCommandExit);
      EXPECT_EQ(menu[1].enabled, !by_main) << "the main program closes the mail manager itself";
      EXPECT_FALSE(menu[0].text.empty());
      tray.set_failed();
      EXPECT_TRUE(tray.menu()[0].enabled);
      EXPECT_EQ(tray.tip(), texts->text(kTextTipFailed));
    }
  }
}

// Every text id the mail manager uses must resolve in both resource files, and language 0 must
// select the Japanese file.
TEST(Tray, EveryTextExistsInBothLanguages) {
  const auto english = MailTexts::load(MAILSENDER_LANG, 1);
  const auto japanese = MailTexts::load(MAILSENDER_LANG, 0);
  ASSERT_TRUE(english && japanese);
  EXPECT_EQ(japanese->file().filename(), kResourceJapanese);
  for (const int id : {kTextNoNetwork, kTextTip, kTextTipFailed, kTextAttachmentNotice, kTextNoViewer,
                       kTextNoWorkFolder, kTextFolderNotSet, kTextConnectFailed, kTextCommandFailed,
                       kTextQuitFailed, kTextStepFailed, kTextServerError, kTextPartFailed, kTextFileFailed,
                       kCommandErrorLog, kCommandExit}) {
    EXPECT_FALSE(english->text(id).empty()) << id;
    EXPECT_FALSE(japanese->text(id).empty()) << id;
  }
  // The English template fills %1 and %2 in place, here with SMTP_Access() and SMTP.
  EXPECT_EQ(english->format(kTextConnectFailed, "SMTP_Access()", "SMTP"),
            "Connecting to the server failed. [SMTP_Access()] (SMTP)");
  // An unknown language, or a missing Japanese file, falls back to English.
  EXPECT_EQ(MailTexts::load(MAILSENDER_LANG, 7)->file().filename(), kResourceEnglish);
}

}  // namespace
