// Collects one reply from the bytes a line delivers, chunk by chunk. What
// ends a reply, and what is dropped before it, depends on what is read:
//
//   text          a PLC reply: from the first '%' or '<' to the first CR;
//                 what comes before the start character is noise
//   plain         up to CR (a CR as the first byte is dropped); in the
//                 answer mode a modem answer "2" followed by a non-digit
//                 runs until the line with the caller's "ID" has its CR
//   modem_command until the text holds "OK" or a failure word ("NO CARRIER",
//                 "ERROR", "NO DAILTONE", "BUSY", "NO ANSWER")
//   modem_dial    until the text holds "CONNECT", "RING", "%%%" or a
//                 failure word; in the answer mode "RING" is followed by
//                 the "ID" line
//   esc_text      up to a CR that does not follow ESC (a CR as the first
//                 byte is dropped)
//   image_frame   an image device's frame: from the first '%' or '<' to the
//                 first CR that is not the second byte of an ESC pair; its
//                 bytes (NULs among them) are kept as they came
//   binary_block  from '~': a 4-byte head whose third and fourth bytes give
//                 the length (high byte first), then until more than that
//                 many bytes have followed the head; the reply is a 16-bit
//                 count (low byte first) and the bytes
//
// A NUL byte in a text, plain or ESC-protected reply becomes a space so
// that the stored text is not cut there; has_nul() remembers it.
//
// On a line whose replies are told apart by their text, a start character
// inside a text reply begins the next reply (restart_at_start()): no PLC
// reply carries one, so what came before it was cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace commmanager {

enum class ReadMode { text, plain, modem_command, modem_dial, esc_text, image_frame, binary_block };

class ReplyCollector {
 public:
  // cut: a start character came inside the reply (with restart_at_start);
  // the reply so far was cut short, and the start character is not used.
  enum class State { collecting, done, too_long, cut };

  // `capacity`: the longest reply (for a binary block: its bytes).
  ReplyCollector(ReadMode mode, std::size_t capacity, bool answer_mode = false);

  // Takes the next chunk. Bytes dropped before the start of the reply are
  // appended to `noise`. When the reply is done, `used` says how much of
  // the chunk it took; the rest belongs to whatever follows.
  State feed(std::string_view chunk, std::string& noise, std::size_t& used);

  // Text replies: a start character inside one ends it as cut.
  void restart_at_start() { restart_at_start_ = true; }

  const std::string& reply() const { return reply_; }
  // True once any byte of the reply itself has come.
  bool started() const { return started_; }
  bool has_nul() const { return has_nul_; }
  void clear();

 private:
  State take(char c);
  State take_binary(char c);
  State take_image(char c);
  bool text_has(std::string_view what) const { return reply_.find(what) != std::string::npos; }

  ReadMode mode_;
  std::size_t capacity_;
  bool answer_mode_;
  bool restart_at_start_ = false;
  std::string reply_;
  bool started_ = false;
  bool has_nul_ = false;
  bool waiting_for_id_ = false;
  bool escaped_ = false;  // the last byte of an image frame was an ESC
  std::size_t block_length_ = 0;
};

}  // namespace commmanager
