// Attachments go with their mail only when they really lie in the log
// folder: links are followed to where they point, and nothing outside is
// ever deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mailfiles/logged_attachments.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

TEST(LoggedAttachments, ListsAreCutAtSemicolonsAndTrimmed) {
  struct Case {
    const char* list;
    std::vector<std::string> paths;
  };
  // Empty pieces from leading, doubled or trailing semicolons are dropped, while a space inside a
  // path stays, as in "/b c".
  const std::vector<Case> cases = {
      {"", {}},
      {";", {}},
      {"/a", {"/a"}},
      {" /a ; /b c ;;", {"/a", "/b c"}},
      {"\t/a\r\n;/b", {"/a", "/b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(mailfiles::AttachmentPaths(c.list), c.paths) << c.list;
}

TEST(LoggedAttachments, OnlyFilesWhoseRealPathLiesInTheLogFolderGo) {
  const fs::path top = testsupport::make_temp_dir("attach");
  const fs::path log = top / "log";
  const fs::path outside = top / "data";
  testsupport::write_file(log / "inside.csv", "1");
  testsupport::write_file(log / "sub" / "deeper.csv", "2");
  testsupport::write_file(outside / "outside.csv", "3");
  testsupport::write_file(top / "log-twin" / "twin.csv", "4");  // its text starts like the log folder
  // link-out.csv lies in the log folder but points outside, so its target must survive and the
  // link itself stays too.
  fs::create_symlink(outside / "outside.csv", log / "link-out.csv");
  // link-in.csv lies outside but points into the log folder, so inside-by-link.csv is deleted
  // through it.
  fs::create_symlink(log / "inside-by-link.csv", outside / "link-in.csv");
  testsupport::write_file(log / "inside-by-link.csv", "5");

  mailfiles::SendMail mail;
  // The list also holds a ".." path that leads outside, a missing file, a relative name and the
  // log folder itself; none of these is removed.
  mail.attachments = (log / "inside.csv").string() + " ; " + (log / "sub" / "deeper.csv").string() +
                     ";" + (outside / "outside.csv").string() + ";" +
                     (top / "log-twin" / "twin.csv").string() + ";" +
                     (log / "link-out.csv").string() + ";" + (log / ".." / "data" / "outside.csv").string() +
                     ";" + (outside / "link-in.csv").string() + ";" + (log / "missing.csv").string() +
                     ";relative.csv;" + log.string();
  // Three files go: inside.csv, sub/deeper.csv and the link target inside-by-link.csv, and the
  // result counts only those.
  EXPECT_EQ(mailfiles::DeleteLoggedAttachments(mail, log), 3);
  EXPECT_FALSE(fs::exists(log / "inside.csv"));
  EXPECT_FALSE(fs::exists(log / "sub" / "deeper.csv"));
  EXPECT_FALSE(fs::exists(log / "inside-by-link.csv"));
  EXPECT_TRUE(fs::exists(outside / "outside.csv"));
  EXPECT_TRUE(fs::exists(top / "log-twin" / "twin.csv"));
  EXPECT_TRUE(fs::is_symlink(log / "link-out.csv"));
  EXPECT_TRUE(fs::is_directory(log));

  // An empty log folder names nothing: nothing goes.
  testsupport::write_file(outside / "again.csv", "6");
  // The same rule holds for a bare list string: the file outside stays and the count is 0.
  EXPECT_EQ(mailfiles::DeleteListedFiles((outside / "again.csv").string(), ""), 0);
  EXPECT_TRUE(fs::exists(outside / "again.csv"));
}

}  // namespace
