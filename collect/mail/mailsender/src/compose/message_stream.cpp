/*
 * MessageStream::open opens every attachment file before anything is sent. After that, read copies
 * out of pending_ and calls refill each time it is used up. refill moves step_ through head, text
 * part head, body, each attachment's head and data, closing and done, putting the next piece into
 * pending_. A mail without a boundary is its head and body alone. The transcript gets the head,
 * text part head, body lines before conversion, each attachment's notice and the closing, never
 * attachment part heads or data.
 */
#include "compose/message_stream.h"

#include <algorithm>
#include <cstring>

#include "compose/message_text.h"

namespace mailsender {
namespace {

// The converted text gathered per body slice. Lines are kept whole, so a slice can pass this by
// one line.
constexpr std::size_t kBodySlice = 64 * 1024;
constexpr std::size_t kAttachmentLineBytes = 54;  // 72 base64 characters
// 55,296 bytes, which code to 73,728 characters: exactly 1,024 lines of 72 for each full read.
constexpr std::size_t kAttachmentSlice = kAttachmentLineBytes * 1024;
// Body base64 is coded in multiples of 57 bytes so that every line but the last is 76 characters.
constexpr std::size_t kBodyLineBytes = 57;        // 76 base64 characters

// Every piece, including a shorter last one, is followed by CR LF; empty input adds nothing.
void append_lines(std::string& out, std::string_view coded, std::size_t width) {
  for (std::size_t at = 0; at < coded.size(); at += width) {
    out += coded.substr(at, width);
    out += "\r\n";
  }
}

}  // namespace

platform::Result<std::unique_ptr<MessageStream>> MessageStream::open(
    std::string head, std::string body, bool body_base64, std::string boundary,
    std::vector<StreamAttachment> attachments, Transcript& transcript) {
  std::unique_ptr<MessageStream> stream(new MessageStream(transcript));
  for (const StreamAttachment& a : attachments) {
    auto file = std::make_unique<std::ifstream>(a.path, std::ios::binary);
    std::error_code ec;
    // Both the stream and is_regular_file must pass, so a folder named as an attachment fails here
    // too.
    if (!*file || !std::filesystem::is_regular_file(a.path, ec)) {
      return platform::make_error("cannot read the attachment " + a.path.string());
    }
    stream->files_.push_back(std::move(file));
  }
  stream->head_ = std::move(head);
  stream->body_ = std::move(body);
  stream->body_base64_ = body_base64;
  stream->boundary_ = std::move(boundary);
  stream->attachments_ = std::move(attachments);
  return stream;
}

// The result is short of the buffer only when step_ reaches done, and 0 from then on. A refill
// that leaves pending_ empty just loops again.
platform::Result<std::size_t> MessageStream::read(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    if (pending_at_ == pending_.size()) {
      pending_.clear();
      pending_at_ = 0;
      if (step_ == Step::done) break;
      if (auto made = refill(); !made) return made.error();
      continue;
    }
    const std::size_t n = std::min(buffer.size() - filled, pending_.size() - pending_at_);
    std::memcpy(buffer.data() + filled, pending_.data() + pending_at_, n);
    pending_at_ += n;
    filled += n;
  }
  return filled;
}

platform::Status MessageStream::refill() {
  switch (step_) {
    case Step::head:
      // head_ already ends with its blank line, and the transcript gets an extra CR LF after it.
      pending_ = head_;
      transcript_.write(head_);
      transcript_.write("\r\n");
      step_ = boundary_.empty() ? Step::body : Step::text_head;
      break;
    case Step::text_head:
      pending_ = TextPartHead(boundary_, body_base64_);
      transcript_.write(pending_);
      step_ = Step::body;
      break;
    case Step::body:
      body_slice();
      break;
    case Step::attachment_head:
      // After the last attachment, this step puts nothing into pending_ and moves on to the
      // closing.
      if (attachment_ == attachments_.size()) {
        step_ = Step::closing;
        break;
      }
      pending_ = AttachmentPartHead(boundary_, attachments_[attachment_].name);
      step_ = Step::attachment_data;
      break;
    case Step::attachment_data:
      return attachment_slice();
    case Step::closing:
      pending_ = "\r\n\r\n--" + boundary_ + "--\r\n";
      transcript_.write(pending_);
      step_ = Step::done;
      break;
    case Step::done:
      break;
  }
  return {};
}

// Base64 example, not at the end: a carry of 100 bytes codes 57 and keeps 43 for the next slice.
// In the last slice the whole carry is coded, with padding.
void MessageStream::body_slice() {
  // Whole lines, converted one by one; the transcript gets them as the
  // user wrote them, dot-stuffed as they go out.
  std::string converted;
  while (body_at_ < body_.size() && converted.size() < kBodySlice) {
    std::size_t end = body_.find("\r\n", body_at_);
    end = end == std::string::npos ? body_.size() : end + 2;
    const std::string_view line = std::string_view(body_).substr(body_at_, end - body_at_);
    if (!line.empty() && line.front() == '.') transcript_.write(".");
    transcript_.write(line);
    const bool ends = line.size() >= 2 && line.substr(line.size() - 2) == "\r\n";
    // Converted without its CR LF, so the line end stays plain ASCII after the conversion.
    converted += ToIso2022Jp(ends ? line.substr(0, line.size() - 2) : line);
    if (ends) converted += "\r\n";
    body_at_ = end;
  }
  const bool last = body_at_ >= body_.size();
  if (!body_base64_) {
    pending_ = std::move(converted);
  } else {
    base64_carry_ += converted;
    const std::size_t whole = last ? base64_carry_.size()
                                   : base64_carry_.size() / kBodyLineBytes * kBodyLineBytes;
    append_lines(pending_, Base64(std::string_view(base64_carry_).substr(0, whole)), 76);
    base64_carry_.erase(0, whole);
  }
  // The last slice goes to done without a boundary, or else to the attachment heads.
  if (last) step_ = boundary_.empty() ? Step::done : Step::attachment_head;
}

platform::Status MessageStream::attachment_slice() {
  std::ifstream& file = *files_[attachment_];
  std::string bytes(kAttachmentSlice, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return platform::make_error("cannot read the attachment " + attachments_[attachment_].path.string());
  // Only bad counts as an error. The end of file sets fail too, and gcount then gives the bytes of
  // that short read.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  const std::string coded = Base64(bytes);
  // A short read marks the end of the file. For example, a last read of 100 bytes codes to 136
  // characters: one line of 72, then 64 and CR LF.
  const bool last = bytes.size() < kAttachmentSlice;
  // Lines of 72 characters; the last read's line ends the part even when
  // it is empty.
  const std::size_t whole = coded.size() / 72 * 72;
  append_lines(pending_, std::string_view(coded).substr(0, whole), 72);
  if (last) {
    pending_ += coded.substr(whole);
    pending_ += "\r\n";
    transcript_.write(attachments_[attachment_].notice);
    transcript_.write("\r\n");
    // Each file is closed as soon as it has been read whole.
    files_[attachment_].reset();
    ++attachment_;
    step_ = Step::attachment_head;
  }
  return {};
}

}  // namespace mailsender
