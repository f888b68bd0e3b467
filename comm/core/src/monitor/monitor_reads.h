// The bodies of the monitor-read and random-access exports.
#pragma once

#include <span>

#include "plclink/monitor.h"

namespace plclink {

// A monitor page is sent again while the PLC answers it without any data
// (its registration was lost); after this many repeats the read gives up.
inline constexpr int kMonitorRepeatsMost = 3;

int monitor_read(OpenRecord& open, int station, std::span<MonitorItem> contacts,
                 std::span<MonitorItem> words);

// `list_count` is the list's count (0: the port's default number, or up to
// an item of kind -1); `items` points at the list's first item.
int random_read(OpenRecord& open, int station, MonitorItem* items, int list_count);
int random_write(OpenRecord& open, int station, MonitorItem* items, int list_count);

}  // namespace plclink
