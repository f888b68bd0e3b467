// A private mail set-up for the maillink tests: a work folder named by the
// location INI, maillinkDat.Ini in it with a queue and a log folder, and a
// message box that records what it is shown.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "maillink/message_box.h"
#include "platform/folders.h"
#include "testsupport/environment.h"

namespace maillink_test {

namespace fs = std::filesystem;

class RecordingBox final : public maillink::MessageBox {
 public:
  RecordingBox() { maillink::set_message_box(this); }
  ~RecordingBox() override { maillink::set_message_box(nullptr); }
  void show_ok(std::string_view caption, std::string_view text) override {
    shown.emplace_back(std::string(caption), std::string(text));
  }
  std::vector<std::pair<std::string, std::string>> shown;
};

inline void write_location_ini(const std::string& work_folder) {
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                          "[TAVRO English]\r\nWORKFILE=" + work_folder + "\r\n");
}

struct MailWorld {
  fs::path work = testsupport::make_temp_dir("work");
  fs::path queue = work / "queue";
  fs::path log = work / "log";

  // `send` and `log_folder` as they stand in the settings.
  void write_settings(const std::string& send, const std::string& log_folder) const {
    testsupport::write_file(work / "maillinkDat.Ini",
                            "[MAILSEND]\r\nSENDFOLDER=" + send + "\r\nLOGFOLDER=" + log_folder +
                                "\r\n");
  }

  MailWorld() {
    write_location_ini(work.string());
    write_settings(queue.string() + "/", log.string() + "/");
  }

  // Names of the files in `folder`, sorted.
  static std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace maillink_test
