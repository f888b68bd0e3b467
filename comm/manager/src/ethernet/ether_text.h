// A text frame on an Ethernet connection: the frame rules of every line
// (the answers still owed on the connection heard out first, the reply
// tested and matched with the frame) with the Ethernet tries: a failed try
// closes a client's connection and the next try connects again; a unit
// accepted in server mode keeps its connection, and the next try goes on
// the same stream, where the earlier try's answer may still come.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm_log.h"
#include "ethernet/ether_connections.h"
#include "line.h"
#include "line_exchange.h"
#include "plclink/codes.h"
#include "text_frame.h"

namespace commmanager {

// A text frame (as on every line) and how its tries go on Ethernet.
struct EtherTextTries {
  TextFrameTries frame;
  int tries = 1;
  // The connect time of a connection made again after a failed try
  // ([ETHERNETRETRY] RETRY, seconds).
  int reconnect_time_s = 0;
  // The connection is a unit accepted in server mode: it cannot be made
  // again from here.
  bool server = false;
  // Whose frame it is: the caller's, or one the manager adds (a route).
  FrameSender::Role role = FrameSender::Role::caller;
};

// A result that is the PLC's own refusal (of a settle frame, say): the
// connection carried it well.
inline bool plc_refused(int result) {
  return result < plclink::kOk && result >= plclink::kPlcCodeLowest;
}

// The frame's exchange on the selected connection with `options` as its
// read: 0 with the reply taken for the frame in `taken`, or the request's
// error in the Ethernet line's codes. Every frame written stays owed on its
// connection until its answer came or the connection closed.
int exchange_ether_text(EtherConnections& connections, Line& line, CommLog& log, int task,
                        const LineTime& time, const EtherTextTries& tries, ReadOptions options,
                        std::optional<std::string>& taken);

// A raw text on the selected connection: the caller's whole message,
// written as it stands (`text.mode` as_is), its answer taken to its CR with
// `options`. A text that holds a PLC's frame (its start character, whatever
// bytes come before it) is owed and answered as any frame: its station
// settled first, its answer read from its start character, answers to
// earlier frames passed over. 0 with the answer in `taken` (nothing when
// none was wanted), or the request's error as the frame rules give it;
// closing a failed client connection is the caller's (a repeat request
// refused before it goes, `refused`, leaves it).
int exchange_ether_raw_text(EtherConnections& connections, Line& line, CommLog& log, int task,
                            const LineTime& time, const SingleText& text, ReadOptions options,
                            std::optional<std::string>& taken, bool& refused);

}  // namespace commmanager
