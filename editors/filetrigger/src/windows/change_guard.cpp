/*
 * Guards the writing of W_FlTrig.plc. enter takes the shared file lock and reports a cancelled or
 * timed-out wait as an error. before_read remembers the file's identity when it is read.
 * before_replace compares that identity with the file on disk and asks before overwriting one that
 * has changed. replaced records the identity of the newly written file.
 */
#include "windows/change_guard.h"

#include <cerrno>

#include "records/filetrig_texts.h"

namespace evfiletrig {

using editorshared::Table;

ChangeGuard::ChangeGuard(editorshared::EditorSession& session, std::string caption,
                         std::uint32_t wait_ms)
    : session_(session), caption_(std::move(caption)), wait_ms_(wait_ms) {}

platform::Status ChangeGuard::enter(filelock::Side side) {
  // emplace drops any earlier lock before waiting for the new one.
  lock_.emplace(filelock::kFileTriggersLock, side, wait_ms_);
  if (lock_->held()) return {};
  // The cancel state is read before reset destroys the lock.
  const bool cancelled = lock_->cancelled();
  lock_.reset();
  if (cancelled) {
    // Nothing read or written: the user gave the wait up.
    return platform::make_error("the wait for W_FlTrig.plc was cancelled", ECANCELED);
  }
  return platform::make_error(
      std::string("W_FlTrig.plc is held by another program (lock ") +
          filelock::kFileTriggersLock + ")",
      ETIMEDOUT);
}

void ChangeGuard::before_read(const std::filesystem::path& file) {
  remembered_ = platform::file_identity(file);
}

int ChangeGuard::before_replace(const std::filesystem::path& file) {
  std::optional<platform::FileIdentity> now = platform::file_identity(file);
  // Nothing there to lose, or the very file that was read.
  while (now && now != remembered_) {
    // No box waits for the user while the lock keeps the others out.
    lock_.reset();
    const int answer = ask();
    // A no or a cancel returns with the lock released, so nothing is written.
    if (answer != editorshared::kFileDone) return answer;
    if (platform::Status entered = enter(filelock::Side::write); !entered) {
      // The error is composed under the update procedure's name.
      session_.messages.compose_error(list_setup().update_procedure, entered.error());
      return editorshared::kFileAccessDenied;
    }
    // The file the user agreed to overwrite, unless it changed again.
    std::optional<platform::FileIdentity> again = platform::file_identity(file);
    // The loop ends with the write lock held and the file exactly as it was when the user agreed.
    if (again == now) break;
    now = std::move(again);
  }
  return editorshared::kFileDone;
}

int ChangeGuard::ask() {
  const editorshared::EditorMessages& m = session_.messages;
  const editorshared::Answer answer = session_.prompts.ask(editorshared::Prompt{
      m.text(Table::message_box, msg::kByRegistration) + m.text(Table::message_box, msg::kChanged) +
          "\r\n" + m.text(Table::message_box, msg::kSaveQuestion),
      caption_, editorshared::Icon::question, editorshared::Buttons::yes_no_cancel});
  // Yes allows the overwrite and no declines it. Any other answer, such as cancel, is treated as a
  // cancel.
  switch (answer) {
    case editorshared::Answer::yes:
      return editorshared::kFileDone;
    case editorshared::Answer::no:
      return editorshared::kFileDeclinedNo;
    default:
      return editorshared::kFileDeclinedCancel;
  }
}

void ChangeGuard::replaced(const std::filesystem::path& file) {
  // Remembering the new file stops the next save from taking this editor's own write for another
  // program's change.
  remembered_ = platform::file_identity(file);
}

}  // namespace evfiletrig
