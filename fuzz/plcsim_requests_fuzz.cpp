// What reaches the simulated PLC over a line: the byte stream of a serial
// line or of a TCP connection (with its Ethernet headers), cut into frames
// and run against the model, with a fault script in force. Any bytes must
// give an answer or none, never a crash or an answer without end.
#include <cstdlib>

#include "fuzz_input.h"
#include "plcsim/channel.h"
#include "plcsim/ether_framing.h"
#include "plcsim/fault_script.h"
#include "plcsim/frame_collector.h"
#include "plcsim/frame_log.h"
#include "plcsim/plc_model.h"

namespace {

template <typename Collector>
void run(plcsim::Channel& channel, std::string_view stream, std::size_t cut) {
  Collector collector;
  // The stream comes in two reads, so that frames split between reads are
  // collected too.
  cut = std::min(cut, stream.size());
  for (std::string_view read : {stream.substr(0, cut), stream.substr(cut)}) {
    for (const plcsim::StreamPiece& piece : collector.feed(read)) {
      if (!piece.frame) {
        channel.note_noise(piece.bytes);
        continue;
      }
      const plcsim::Outcome outcome = channel.handle(piece.bytes, piece.header);
      // An answer fits what a line can carry: a frame of parts, never more
      // than the longest answer and the noise a fault puts before it.
      if (outcome.wire.size() > 64 * 1024) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const std::size_t cut = in.byte();
  plcsim::PlcModel model;
  plcsim::FaultScript faults;
  plcsim::FrameLog log;
  if (flags & 2) (void)faults.add_text(in.text());
  plcsim::Channel channel(model, faults, log, 1);
  if (flags & 1) {
    run<plcsim::EtherCollector>(channel, in.rest(), cut);
  } else {
    run<plcsim::FrameCollector>(channel, in.rest(), cut);
  }
  return 0;
}
