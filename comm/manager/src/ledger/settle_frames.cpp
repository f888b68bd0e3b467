#include "ledger/settle_frames.h"

#include <algorithm>
#include <cstdio>

#include "ledger/frame_fields.h"

namespace commmanager {
namespace {

using namespace frame_fields;

// A link unit is settled with reads it is sent anyway: its address read,
// then its network table and its status, whose answers no address read's
// can pass for.
struct LinkUnitRead {
  std::string_view command;
  std::string_view echo;
  bool may_be_refused;
};
constexpr std::string_view kUnitAddressRead = "LA";
constexpr LinkUnitRead kLinkUnitReads[] = {
    {kUnitAddressRead, kUnitAddressRead, false},
    {"34", "34", true},
    {"EX00RT10", "EX", true},
};

// After its status read, a station is settled with reads of 1 to
// kSettleReadsMost words of data registers from DT0, whose answers differ
// in length, then with one read each of other areas, whose answers differ
// in their echo: a word of internal relays, a timer's set value and
// elapsed value. The length of those answers is not relied on.
constexpr std::string_view kWordReadOfDt0 = "RDD00000";
struct OtherRead {
  std::string_view command;
  std::string_view echo;
};
constexpr OtherRead kOtherReads[] = {
    {"RCCR00000000", "RC"},
    {"RS00000000", "RS"},
    {"RK00000000", "RK"},
};

}  // namespace

std::vector<SettleFrame> settle_frames(std::string_view station) {
  if (answering_station("%" + std::string(station)).empty()) return {};
  const std::string head = "%" + std::string(station) + "#";
  if (station == kLinkUnit) {
    std::vector<SettleFrame> frames;
    for (const LinkUnitRead& read : kLinkUnitReads) {
      frames.push_back(
          {head + std::string(read.command), {std::string(read.echo), -1}, read.may_be_refused});
    }
    return frames;
  }
  std::vector<SettleFrame> frames{
      {head + std::string(kStatusRead), {std::string(kStatusRead), -1}}};
  for (int words = 1; words <= kSettleReadsMost; ++words) {
    char last[8];
    std::snprintf(last, sizeof last, "%05d", words - 1);
    frames.push_back(
        {head + std::string(kWordReadOfDt0) + last, {std::string(kWordRead), words * kWordChars}});
  }
  for (const OtherRead& read : kOtherReads) {
    frames.push_back({head + std::string(read.command), {std::string(read.echo), -1}});
  }
  return frames;
}

bool is_settle_shape(std::string_view station, const AnswerShape& shape) {
  if (answering_station("%" + std::string(station)).empty()) return false;
  if (station == kLinkUnit) {
    return std::any_of(std::begin(kLinkUnitReads), std::end(kLinkUnitReads),
                       [&shape](const LinkUnitRead& read) { return shape.echo == read.echo; });
  }
  if (shape.echo == kStatusRead) return true;
  if (shape.echo == kWordRead) {
    return shape.data_chars > 0 && shape.data_chars % kWordChars == 0 &&
           shape.data_chars / kWordChars <= kSettleReadsMost;
  }
  return std::any_of(std::begin(kOtherReads), std::end(kOtherReads),
                     [&shape](const OtherRead& read) { return shape.echo == read.echo; });
}

bool meets_settle_shape(std::string_view station, const AnswerShape& shape) {
  return is_settle_shape(station,
                         {shape.echo, shape.data_chars < 0 ? kWordChars : shape.data_chars});
}

void SettleChoice::sent(const AnswerShape& shape) {
  if (last_unanswered_ != shape) last_unanswered_.reset();
}

void SettleChoice::unanswered(const AnswerShape& shape) {
  if (std::find(unanswered_.begin(), unanswered_.end(), shape) == unanswered_.end()) {
    unanswered_.push_back(shape);
  }
  last_unanswered_ = shape;
}

void SettleChoice::answer_heard(const AnswerShape& shape) {
  const auto met = [&shape](const AnswerShape& left) { return shapes_meet(left, shape); };
  std::erase_if(unanswered_, met);
  if (last_unanswered_ && met(*last_unanswered_)) last_unanswered_.reset();
}

std::optional<SettlePlan> SettleChoice::plan(
    std::string_view station,
    const std::function<std::uint64_t(const AnswerShape&)>& earliest_meeting) const {
  const auto rank = [this](const AnswerShape& shape, bool free) {
    if (last_unanswered_ == shape) return 3;
    if (!free) return 2;
    return std::find(unanswered_.begin(), unanswered_.end(), shape) == unanswered_.end() ? 0 : 1;
  };
  std::optional<SettlePlan> plan;
  int plan_rank = 0;
  for (SettleFrame& frame : settle_frames(station)) {
    const std::uint64_t meets = earliest_meeting(frame.shape);
    const int frame_rank = rank(frame.shape, meets == 0);
    if (!plan || frame_rank < plan_rank ||
        (frame_rank == plan_rank && meets != 0 && meets > plan->ends_at)) {
      plan = SettlePlan{std::move(frame), meets};
      plan_rank = frame_rank;
      if (plan_rank == 0) break;
    }
  }
  return plan;
}

}  // namespace commmanager
