// The station and route entry points as C++ calls: the exports only check
// their arguments and call these.
#pragma once

#include <cstdint>

#include "plccmd/progress_ui.h"
#include "plclink/records.h"

namespace commsetup {

using plccmd::WindowId;

inline constexpr int kRouteResultRefused = 3;
// A caller's tool that needs an open task for the network settings.
inline constexpr int kToolWithoutTask = 3;

int run_ipunit_route_set(plclink::OpenRecord& record, WindowId parent, const char* program_key,
                         const char* caller_text, bool view_only, std::int16_t* station,
                         char* route_text);

struct StationCall {
  WindowId parent = 0;
  const char* caller_text = nullptr;
  const char* program_key = nullptr;
  const char* help_file = nullptr;
  int help_context = 0;
  int second_context = 0;
  plclink::OpenRecord* record = nullptr;
  std::int16_t* station = nullptr;
  char* route_text = nullptr;
  int view_only = 0;
  int second_view = 0;
};
int run_station_designation(const StationCall& call);

struct OnlineCall {
  plclink::OpenRecord* record = nullptr;
  WindowId parent = 0;
  const char* caller_text = nullptr;
  const char* program_key = nullptr;
  const char* help_file = nullptr;
  int help_context = 0;
  int mode = 0;
  std::int16_t* unit_station = nullptr;
  char* route_text = nullptr;
  std::int32_t* station_map = nullptr;
  std::uint8_t* status = nullptr;
};
int run_hbx_online(const OnlineCall& call);

}  // namespace commsetup
