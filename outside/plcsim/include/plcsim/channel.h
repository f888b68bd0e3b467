// One line or connection of the simulated PLC: takes each received frame,
// runs it against the model and gives the bytes to send back, with the
// "&"-continued exchanges in both directions, the scripted faults and the
// frame log.
//
// Continued exchanges:
// - An answer longer than a frame (118 characters for "%", 2048 for "<")
//   goes out in parts; each part but the last ends with "&" before its CR;
//   the first carries "$" and the echoed command, later parts data only.
//   The PC asks for each next part with start + station + "&".
// - A request whose frame ends with "&" continues in frames that carry
//   start + station + data. The PLC acknowledges each such frame with
//   start + station + check code + "&" + CR, so that the PC sees a part
//   with more to come and sends the next one; the command runs when the
//   last frame (without "&") has come.
// - A new command frame abandons whatever exchange the station had open,
//   except the repeat request "#RQ": it is answered with the last part sent
//   to that station again (the PC asks for it when that part came spoilt)
//   and leaves the exchange where it was.
// Each station keeps its own exchange.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plcsim/fault_script.h"
#include "plcsim/frame.h"
#include "plcsim/frame_log.h"
#include "plcsim/line_time.h"
#include "plcsim/plc_model.h"

namespace plcsim {

// The pause after each piece of a reply that goes out in pieces.
inline constexpr std::uint32_t kPiecePauseMs = 30;

struct Outcome {
  std::string wire;            // bytes to send (header, noise, frame); empty: nothing
  std::uint32_t delay_ms = 0;  // wait this long before sending
  bool close = false;          // close the connection instead of answering
  // With line time: when the first byte goes on the line (the turnaround
  // and the delay are in it). Each byte after it takes the pace's byte time.
  LineInstant line_start{};
  std::size_t piece = 0;       // send in pieces of this many bytes (0: at once)
  // A pause in the middle: after the first `pause_at` bytes of `wire` the
  // line is quiet for `pause_ms` (0: no pause), then the rest follows.
  std::size_t pause_at = 0;
  std::uint32_t pause_ms = 0;
};

class Channel {
 public:
  Channel(PlcModel& model, FaultScript& faults, FrameLog& log, std::uint32_t id);

  // One frame, start character to CR. `request_header` is the Ethernet
  // header it came with (empty for a bare frame); the answer gets one too.
  // `pace`: a line with line time, whose times go into the frame log.
  Outcome handle(std::string_view frame, std::string_view request_header = {},
                 const LinePace* pace = nullptr);

  // Bytes that arrived outside any frame (`span`: when, on a line with line time).
  void note_noise(std::string_view bytes, const LineSpan* span = nullptr);
  // A frame that is not answered for a reason outside the protocol (such as
  // line settings that do not match the PLC's).
  void note_unanswered(std::string_view frame, std::string_view why,
                       std::string_view request_header = {}, const LineSpan* span = nullptr);

  std::uint32_t id() const { return id_; }

 private:
  struct Exchange {
    std::string command;              // the command text (for faults and the log)
    std::vector<std::string> parts;   // answer parts still to send
    bool collecting = false;          // a continued request is being collected
    std::string request;              // the request text collected so far
  };

  struct Reply {
    bool send = false;
    std::string content;   // after the station
    bool continued = false;
    std::string note;
  };

  // Runs a complete command; station 0 runs it on every station.
  Reply run(int station, char start, std::string_view command, const std::string& key);
  Reply respond(const ReceivedFrame& frame, int station, const std::string& key);
  void log_received(std::string_view header, std::string_view frame, std::string note,
                    const LineSpan* span);

  PlcModel& model_;
  FaultScript& faults_;
  FrameLog& log_;
  std::uint32_t id_;
  std::map<std::string, Exchange> exchanges_;  // by station text
  std::map<std::string, Reply> last_sent_;      // by station text, for "#RQ"
  // Where the frame being handled arrived when the model has a network.
  std::optional<NetworkStop> network_stop_;
};

// Cuts the content of a success answer ("$" + echo + data) into the parts
// that fit frames of `limit` characters (start, station, check code, "&"
// and CR included), never splitting a unit of data; `most` above 0 caps the
// data characters of a part.
std::vector<std::string> split_answer(std::string_view echo, std::string_view data,
                                      std::size_t unit, std::size_t limit, std::size_t most = 0);

// The same content cut where `sizes` say (data characters of each part,
// the first after "$" and the echo), each part kept within the frame; data
// beyond the sizes go in parts as long as the frame allows.
std::vector<std::string> cut_answer(std::string_view echo, std::string_view data,
                                    const std::vector<std::size_t>& sizes, std::size_t limit);

}  // namespace plcsim
