// The data of one mail (what follows DATA), made in slices as the socket
// asks for them: the head, the text converted to ISO-2022-JP line by line,
// and each attachment read and base64-coded in slices. The transcript gets
// what the user reads: the head, the text before conversion and a notice
// per attachment instead of its data.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "logs/records.h"
#include "platform/result.h"

namespace mailsender {

struct StreamAttachment {
  std::filesystem::path path;
  std::string name;    // as the part head gives it
  std::string notice;  // the transcript's line for it
};

class MessageStream {
 public:
  // `body` is the text of the mail as CR LF lines (NormaliseLineEnds).
  // Every attachment is opened here: a file that cannot be opened fails
  // the mail before anything is sent.
  static platform::Result<std::unique_ptr<MessageStream>> open(std::string head, std::string body,
                                                               bool body_base64, std::string boundary,
                                                               std::vector<StreamAttachment> attachments,
                                                               Transcript& transcript);

  // Fills `buffer` with the next bytes: the count, 0 at the end, or the
  // error that stops the mail (a file that cannot be read).
  platform::Result<std::size_t> read(std::span<char> buffer);

 private:
  MessageStream(Transcript& transcript) : transcript_(transcript) {}
  platform::Status refill();
  void body_slice();
  platform::Status attachment_slice();

  enum class Step { head, text_head, body, attachment_head, attachment_data, closing, done };
  Transcript& transcript_;
  std::string head_;
  std::string body_;
  bool body_base64_ = false;
  std::string boundary_;
  std::vector<StreamAttachment> attachments_;
  std::vector<std::unique_ptr<std::ifstream>> files_;
  std::size_t attachment_ = 0;
  std::size_t body_at_ = 0;
  std::string base64_carry_;  // converted text not yet coded, body in base64
  Step step_ = Step::head;
  std::string pending_;
  std::size_t pending_at_ = 0;
};

}  // namespace mailsender
