// CSV_FileOut as the form-based editors reach it: bound by name at run time
// from the shared library, which finds its texts file beside itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "csvexport/csv_file_out.h"
#include "csvexport/save_as_ui.h"
#include "settingsfiles/ftp_download_file.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// Installs itself as the library's save-as UI for as long as it lives and clears that on
// destruction, so each test scopes one dialog at a time. It answers every request with the path
// given at construction, counts the requests and keeps each message it is asked to show.
class ChooseFile final : public csvexport::SaveAsUi {
 public:
  explicit ChooseFile(std::optional<fs::path> answer) : answer_(std::move(answer)) {
    csvexport::set_save_as_ui(this);
  }
  ~ChooseFile() override { csvexport::set_save_as_ui(nullptr); }
  std::optional<fs::path> choose_file(std::uint32_t, const csvexport::SaveAsRequest&) override {
    ++asked;
    return answer_;
  }
  void show_message(std::uint32_t, std::string_view text) override { messages.emplace_back(text); }
  int asked = 0;
  std::vector<std::string> messages;

 private:
  std::optional<fs::path> answer_;
};

using CsvFileOut = int (*)(std::uint32_t, short, short, void*, void*);

struct Library {
  // RTLD_NOW resolves every symbol while opening, so a library with an unresolved symbol fails
  // here with a null handle rather than at the first call; the tests report dlerror() when that
  // happens.
  void* handle = ::dlopen(testsupport::built_program("libcsvexport.so").c_str(), RTLD_NOW);
  ~Library() {
    if (handle != nullptr) ::dlclose(handle);
  }
};

TEST(CsvFileOutApi, TheEntryIsFoundByNameAndWritesWithTheTextsBesideTheLibrary) {
  Library library;
  ASSERT_NE(library.handle, nullptr) << ::dlerror();
  // The cast must match the exported signature: owner window, kind, record count, first records,
  // second records.
  auto entry = reinterpret_cast<CsvFileOut>(::dlsym(library.handle, "CSV_FileOut"));
  ASSERT_NE(entry, nullptr);

  // Only the first FTP download is filled in. The expected row shows how an empty text still
  // becomes a quoted cell holding the apostrophe, "'".
  std::vector<settingsfiles::FtpDownloadRecord> downloads(settingsfiles::kFtpDownloadCount);
  downloads[0].number = 1;
  downloads[0].used = 1;
  const fs::path file = testsupport::make_temp_dir("out") / "ftp.csv";
  ChooseFile dialog(file);
  ASSERT_EQ(entry(0, csvexport::kind::kFtpDownloads, 0, downloads.data(), nullptr),
            kCsvFileOutDone);
  EXPECT_EQ(dialog.asked, 1);
  EXPECT_TRUE(dialog.messages.empty());
  const std::string csv = testsupport::read_file(file);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "No.,Name,Used,File number,File,Setting,Write mode,Option 2,Action,Event,"
            "Second event,Comment,Option 1,Setting,");
  EXPECT_NE(csv.find("\r\n1,\"'\",Valid,None,,,,Off,Download,V - 00,Invalid,\"'\",Off,0,\r\n"),
            std::string::npos);
}

// Why a call failed is kept for its caller, found by name as the entry is;
// the CSV file in the way stays as it was.
TEST(CsvFileOutApi, TheReasonOfAFailureIsKeptForTheCaller) {
  Library library;
  ASSERT_NE(library.handle, nullptr) << ::dlerror();
  auto entry = reinterpret_cast<CsvFileOut>(::dlsym(library.handle, "CSV_FileOut"));
  // The error entry returns the reason's full length whatever buffer it is given. A null buffer
  // with size 0 asks for the length alone, and an 8-byte buffer receives 7 characters plus the
  // terminator.
  auto error = reinterpret_cast<int (*)(char*, int)>(::dlsym(library.handle, "CSV_FileOutError"));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(error, nullptr);
  std::vector<settingsfiles::FtpDownloadRecord> downloads(settingsfiles::kFtpDownloadCount);
  const fs::path out = testsupport::make_temp_dir("out");

  // A non-empty folder under the chosen name cannot be replaced by a file, so the write fails
  // after the dialog has answered.
  fs::create_directories(out / "a folder.csv" / "inside");
  {
    ChooseFile dialog(out / "a folder.csv");
    EXPECT_EQ(entry(0, csvexport::kind::kFtpDownloads, 0, downloads.data(), nullptr), kCsvFileOutFailed);
    EXPECT_TRUE(dialog.messages.empty());
  }
  const std::string reason =
      "cannot replace " + (out / "a folder.csv").string() + ": Is a directory; the file stays as it was";
  EXPECT_EQ(csvexport::csv_file_out_reason(error), reason);
  EXPECT_EQ(error(nullptr, 0), static_cast<int>(reason.size()));
  char cut[8];
  EXPECT_EQ(error(cut, sizeof cut), static_cast<int>(reason.size()));
  EXPECT_STREQ(cut, reason.substr(0, 7).c_str());
  EXPECT_TRUE(fs::is_directory(out / "a folder.csv" / "inside"));

  // A work-folder kind without its files.
  testsupport::write_file(out / "formulas.csv", "the export before\r\n");
  {
    ChooseFile dialog(out / "formulas.csv");
    // Formulas are a work-folder kind, and no work folder with its files is set up here, so the
    // sources are missing and the older export must survive.
    EXPECT_EQ(entry(0, csvexport::kind::kFormulas, 0, nullptr, nullptr), kCsvFileOutFailed);
  }
  EXPECT_NE(csvexport::csv_file_out_reason(error).find("are missing, cannot be read or are cut short"),
            std::string::npos);
  EXPECT_EQ(testsupport::read_file(out / "formulas.csv"), "the export before\r\n");

  // A call that works leaves no reason.
  {
    ChooseFile dialog(out / "ftp.csv");
    EXPECT_EQ(entry(0, csvexport::kind::kFtpDownloads, 0, downloads.data(), nullptr), kCsvFileOutDone);
  }
  // A reason length of 0 shows that the successful call cleared the reason left by the failure
  // before it.
  EXPECT_EQ(error(nullptr, 0), 0);
}

TEST(CsvFileOutApi, WithoutADisplayTheDialogIsCancelled) {
  // A child process: the headless dialog is the default when nothing is
  // installed, and its messages go to standard error.
  testsupport::Child child([]() -> int {
    std::vector<settingsfiles::FtpDownloadRecord> downloads(settingsfiles::kFtpDownloadCount);
    // No SaveAsUi is installed in the child, so the headless default cancels the dialog, and a
    // cancelled export still reports kCsvFileOutDone.
    return CSV_FileOut(0, csvexport::kind::kFtpDownloads, 0, downloads.data(), nullptr) ==
                   kCsvFileOutDone
               ? 0
               : 1;
  });
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
