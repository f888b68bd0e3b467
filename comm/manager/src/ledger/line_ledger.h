// One place that knows whose frame a station got. Every line (or Ethernet
// connection, or board) whose stations' answers are told apart by their
// text has a ledger, and every text written to it goes through it: each
// PLC frame in it is recorded for its station with its sender
// (the caller, the manager settling the station or setting a route), from
// its start character on whatever bytes come before it, and a repeat
// request that has nothing of its sender's to ask for is refused there,
// before it is written. Every reply the line brings is heard by the same
// ledger (line_exchange.h), so no request takes an answer another frame is
// owed. It also keeps the first bytes of a reply that was still coming in
// when the last exchange ended (the rest follows on the line; never longer
// than the longest answer).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ledger/frame_sender.h"
#include "ledger/owed_answers.h"

namespace commmanager {

// What a text written carries, as the stations take it.
enum class SentText {
  // Text frames, each from its start character to its CR (or the end).
  frames,
  // One raw frame of binary data from its start character on, its check
  // code over every byte: a CR inside it is data.
  raw_frame,
  // Bytes of another protocol (raw data, binary PHS frames): no PLC frame,
  // but they reach the stations all the same.
  bytes,
};

struct LineLedger {
  OwedAnswers owed;
  std::string coming;

  // What `sent` recorded of a text.
  struct Sent {
    // The station and number of the first PLC frame in it (empty, 0:
    // none), and whether it is the frame its sender wrote last there,
    // written again (a re-send, another try).
    std::string station;
    std::uint64_t number = 0;
    bool copy = false;
    // Of a repeat request: the first copy of the frame it asks about,
    // whose answer (to any copy) is the request's.
    std::uint64_t asked_from = 0;
    // The PLC frame in it (start character to CR), for matching replies.
    std::string frame;
  };
  // Whether a text about to be written for `sender` must not be: it holds
  // a repeat request whose station got anything but a copy of the
  // sender's own frame last (or nothing), so whatever the station repeats
  // is not the sender's answer. Nothing is recorded.
  bool refuses(std::string_view text, const FrameSender& sender,
               SentText kind = SentText::frames) const;
  // A text was written for `sender`. The frames in it are recorded; bytes
  // that carry none reach every station as something no caller's repeat
  // request may ask past.
  Sent sent(std::string_view text, const FrameSender& sender, SentText kind = SentText::frames);

  // The port was closed (to be opened again, maybe at other settings): the
  // rest of a reply that was coming in is lost with it, but what the
  // stations owe stays owed. A PLC answers what it heard whatever the PC
  // does with its port, and another parity or stop bit, or a line that
  // ignores the rate, still brings those answers in.
  void port_closed() { coming.clear(); }

 private:
  // The last frame each station got, and for whom: the same text again
  // for the same sender is a copy of it.
  struct LastFrame {
    std::string text;
    FrameSender sender;
  };
  std::map<std::string, LastFrame, std::less<>> last_frames_;
};

// The PLC frame in `text` (from its first start character on, whatever
// bytes come before it); empty when it holds none.
std::string_view plc_frame_in(std::string_view text);

}  // namespace commmanager
