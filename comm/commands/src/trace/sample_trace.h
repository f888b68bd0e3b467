// The sample-trace read: a pure decoder of the answer's parts, whose
// header, values and samples may break across frames anywhere, and the
// exchange on the task.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plccmd/progress_ui.h"
#include "plclink/records.h"

namespace plccmd {

// The header's characters, its "@" included.
inline constexpr std::size_t kTraceHeaderMost = 150;
inline constexpr char kTraceHeaderEnd = '@';
inline constexpr std::size_t kTraceValueCount = 3;
inline constexpr std::size_t kTraceSampleWords = 4;

class SampleTraceDecoder {
 public:
  // Samples go to `samples`, four words each, as many as it holds.
  explicit SampleTraceDecoder(std::span<std::int16_t> samples) : samples_(samples) {}

  // One answer part as the reply area holds it; the first begins with "$"
  // and the command's two characters ("$2D"). 0 when the read is complete
  // (the samples wanted are stored, or the PLC's last part came), -10100
  // for more, the PLC's code negated for its refusal, -10099 for a first
  // part that is not "$2D", a header without "@" within 150 characters,
  // an answer that ends before its values or inside a sample, or a
  // character that is no hexadecimal digit.
  int take(std::string_view part);

  // Whether the PLC said it has more parts after the last one taken.
  bool announced() const { return announced_; }
  bool header_complete() const { return state_ != State::header; }
  bool values_complete() const { return state_ == State::samples; }
  const std::string& header() const { return header_; }
  const std::array<std::uint16_t, kTraceValueCount>& values() const { return values_; }
  std::size_t samples_stored() const { return stored_; }

 private:
  enum class State { header, values, samples };
  int take_data(std::string_view data);

  std::span<std::int16_t> samples_;
  State state_ = State::header;
  bool first_ = true;
  bool announced_ = false;
  std::string header_;
  std::string pending_;  // characters of values or of a sample not yet whole
  std::array<std::uint16_t, kTraceValueCount> values_{};
  std::size_t stored_ = 0;
};

struct TraceRequest {
  WindowId parent = 0;
  int station = 0;
  bool no_dialog = false;
  char* header = nullptr;
  int sample_count = 0;
  std::int16_t* values[kTraceValueCount] = {};
  std::int16_t* samples = nullptr;
};

int read_sample_trace(plclink::OpenRecord& open, const TraceRequest& request);

}  // namespace plccmd
