// W_FlTrig.plc is shared: the main program reads it and the file-process
// registration tool rewrites it, each under the shared file lock
// "W_TCFTRG_DAT". The editor reads it under the read side and remembers
// which file it read (its identity: time to the nanosecond, size, inode);
// a save compares and replaces under the write side, and asks before it
// overwrites a file that changed since (or appeared after a load that
// found none). A file deleted after the load is written without a question.
// The lock is let go while the question is up and taken again after a Yes;
// a file that changed once more meanwhile asks again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editorshared/session.h"
#include "editorshared/settings_file.h"
#include "filelock/file_lock.h"
#include "platform/file_stamp.h"

namespace evfiletrig {

class ChangeGuard final : public editorshared::FileGuard {
 public:
  ChangeGuard(editorshared::EditorSession& session, std::string caption,
              std::uint32_t wait_ms = filelock::kDefaultWaitMs);

  platform::Status enter_read() override { return enter(filelock::Side::read); }
  void leave_read() override { lock_.reset(); }
  platform::Status enter_write() override { return enter(filelock::Side::write); }
  void leave_write() override { lock_.reset(); }
  void before_read(const std::filesystem::path& file) override;
  // kFileDone, kFileDeclinedNo or kFileDeclinedCancel.
  int before_replace(const std::filesystem::path& file) override;
  void replaced(const std::filesystem::path& file) override;

  const std::optional<platform::FileIdentity>& remembered() const { return remembered_; }

 private:
  platform::Status enter(filelock::Side side);
  // The change question: kFileDone for Yes.
  int ask();

  editorshared::EditorSession& session_;
  std::string caption_;
  std::uint32_t wait_ms_;
  std::optional<filelock::FileLock> lock_;
  std::optional<platform::FileIdentity> remembered_;
};

}  // namespace evfiletrig
