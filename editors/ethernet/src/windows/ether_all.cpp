/*
 * Model of the overall-settings form. load turns the stored general record into editable fields.
 * taken builds a new entry from those fields, which changed and check work on, and general_bytes
 * gives the bytes to store. The receive-port list is kept sorted and is checked against the
 * computer ports of used stations, both when a port is added and when a reception switch is turned
 * on. Each user step runs between begin() and end() and is skipped when begin() fails. shown_
 * holds the entry as loaded and is what taken starts from.
 */
#include "windows/ether_all.h"

#include <algorithm>
#include <cstring>

#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "records/ether_texts.h"

namespace lanevents {
namespace {

using editorshared::StatusColour;
using editorshared::Table;

// In the same order as the triggers in check, so a failing trigger focuses its own box.
constexpr const char* kTriggerBoxes[] = {"txtDevice0", "txtDevice1", "txtDevice2"};

}  // namespace

EtherAllModel::EtherAllModel(editorshared::ListModel& list)
    : GeneralFormModel(list, msg::kWait, msg::kDiscard) {}

void EtherAllModel::load() {
  if (!begin()) return;
  shown_ = general_of(list_.general());
  show(shown_);
  // A collision found at the opening is said; the switches stay as they
  // are stored until the user changes them.
  if (reception_on() && ports_collide())
    show_status(text(Table::exclamation, msg::kReceivePort), StatusColour::red);
  end();
}

// Trigger texts drop their first character and the register text its first two, leaving only the
// numbers for the boxes. Zero ports are skipped and the rest sorted; the first port is selected,
// or -1 when there is none.
void EtherAllModel::show(const GeneralEntry& g) {
  const EtherGeneralRecord& r = g.record;
  EtherAllFields& f = fields;
  f.trigger_on = {r.connect_all.flag == 1, r.hold.flag == 1, r.cancel.flag == 1};
  f.trigger = {editorshared::text_after(g.all_text, 1), editorshared::text_after(g.abort_text, 1),
               editorshared::text_after(g.end_text, 1)};
  f.read_register = editorshared::text_after(g.register_text, 2);
  f.retry = std::to_string(r.retry_count);
  f.resend = std::to_string(r.retry_interval);
  f.send_lines = r.max_units;
  f.receive_lines = r.receive_port_count;
  f.general_recv = r.reception == 1;
  f.abnormal_recv = r.informing == 1;
  f.ports.clear();
  for (const std::int16_t port : r.receive_ports) {
    if (port != 0) f.ports.push_back(port);
  }
  std::sort(f.ports.begin(), f.ports.end());
  f.selected_port = f.ports.empty() ? -1 : 0;
}

// True when any listed receive port is the computer port of a used station.
bool EtherAllModel::ports_collide() {
  const std::vector<EtherStationRecord> stations = stations_of(list_);
  return std::any_of(fields.ports.begin(), fields.ports.end(),
                     [&](int port) { return used_station_port(stations, port); });
}

// When a switch is turned on while a port collides, both switches are forced off and a red message
// is shown. notify runs in every case except busy.
void EtherAllModel::set_reception(bool general, bool abnormal) {
  if (busy()) return;
  fields.general_recv = general;
  fields.abnormal_recv = abnormal;
  clear_status();
  if (reception_on() && ports_collide()) {
    fields.general_recv = false;
    fields.abnormal_recv = false;
    show_status(text(Table::exclamation, msg::kReceivePort), StatusColour::red);
  }
  notify();
}

void EtherAllModel::refuse(std::size_t message, const char* control, bool select_all) {
  show_status(text(Table::exclamation, message), StatusColour::red);
  request_focus(control, select_all);
}

// Checks in order: the range 1025 to 32767 (which also rejects -1 and 0 from port_number), a clash
// with a used station, a duplicate, then a full list. An accepted port is inserted in order, so
// ports 2000 and 5000 plus 3000 give 2000, 3000, 5000; the box is then emptied.
void EtherAllModel::add_port() {
  if (!begin()) return;
  const long port = port_number(fields.port);
  if (port < kPortLowest || port > kPortHighest) {
    refuse(msg::kOutOfRange, "txtDetail3", true);
  } else if (used_station_port(stations_of(list_), static_cast<int>(port))) {
    refuse(msg::kReceivePort, "txtDetail3", true);
  } else if (std::find(fields.ports.begin(), fields.ports.end(), port) != fields.ports.end()) {
    refuse(msg::kPortListed, "txtDetail3", true);
  } else if (fields.ports.size() >= static_cast<std::size_t>(settingsfiles::kEtherReceivePorts)) {
    refuse(msg::kPortsFull, "txtDetail3", true);
  } else {
    fields.ports.insert(std::upper_bound(fields.ports.begin(), fields.ports.end(), port),
                        static_cast<int>(port));
    fields.selected_port = 0;
    fields.port.clear();
    clear_status();
  }
  end();
}

// Moves the selected port back into the port box for editing. An out-of-range selection takes the
// first port.
void EtherAllModel::take_port() {
  if (!begin()) return;
  if (!fields.ports.empty()) {
    const std::size_t at =
        fields.selected_port >= 0 &&
                static_cast<std::size_t>(fields.selected_port) < fields.ports.size()
            ? static_cast<std::size_t>(fields.selected_port)
            : 0;
    fields.port = std::to_string(fields.ports[at]);
    fields.ports.erase(fields.ports.begin() + static_cast<long>(at));
    fields.selected_port = fields.ports.empty() ? -1 : 0;
  }
  end();
}

// Starts from shown_, so fields the form does not edit keep their loaded values. Unused port slots
// become 0: three ports fill slots 0 to 2, and every later slot is zero.
GeneralEntry EtherAllModel::taken() {
  GeneralEntry g = shown_;
  EtherGeneralRecord& r = g.record;
  EtherAllFields& f = fields;
  r.connect_all.flag = f.trigger_on[0] ? 1 : 0;
  r.hold.flag = f.trigger_on[1] ? 1 : 0;
  r.cancel.flag = f.trigger_on[2] ? 1 : 0;
  g.all_text = "V" + editorshared::zero_when_blank(f.trigger[0]);
  g.abort_text = "V" + editorshared::zero_when_blank(f.trigger[1]);
  g.end_text = "V" + editorshared::zero_when_blank(f.trigger[2]);
  g.register_text = "DT" + editorshared::zero_when_blank(f.read_register);
  r.retry_count = editorshared::take_number(f.retry);
  r.retry_interval = editorshared::take_number(f.resend);
  r.max_units = static_cast<std::int16_t>(f.send_lines);
  r.receive_port_count = static_cast<std::int16_t>(f.receive_lines);
  r.reception = f.general_recv ? 1 : 0;
  r.informing = f.abnormal_recv ? 1 : 0;
  for (std::size_t i = 0; i < std::size(r.receive_ports); ++i) {
    r.receive_ports[i] = static_cast<std::int16_t>(i < f.ports.size() ? f.ports[i] : 0);
  }
  return g;
}

// Device kinds and numbers are compared through their texts, and the unused bytes and all port
// slots by their raw bytes.
bool EtherAllModel::changed(const GeneralEntry& g) const {
  const EtherGeneralRecord& a = g.record;
  const EtherGeneralRecord& b = shown_.record;
  return a.connect_all.flag != b.connect_all.flag || a.hold.flag != b.hold.flag ||
         a.cancel.flag != b.cancel.flag || a.retry_count != b.retry_count ||
         a.retry_interval != b.retry_interval || a.max_units != b.max_units ||
         a.receive_port_count != b.receive_port_count || a.reception != b.reception ||
         a.informing != b.informing ||
         std::memcmp(a.receive_ports, b.receive_ports, sizeof a.receive_ports) != 0 ||
         std::memcmp(a.unused, b.unused, sizeof a.unused) != 0 || g.all_text != shown_.all_text ||
         g.abort_text != shown_.abort_text || g.end_text != shown_.end_text ||
         g.register_text != shown_.register_text;
}

// Parses each trigger and the register text into g's record kinds and numbers. The first failure
// sets a message, focuses that box, and returns -1; success returns 0.
int EtherAllModel::check(GeneralEntry& g) {
  settingsfiles::SettingTrigger* triggers[] = {&g.record.connect_all, &g.record.hold,
                                               &g.record.cancel};
  const std::string* texts[] = {&g.all_text, &g.abort_text, &g.end_text};
  // Every trigger must name an event, switched on or not.
  for (std::size_t i = 0; i < 3; ++i) {
    if (!editorshared::bit_device(*texts[i], triggers[i]->kind, triggers[i]->number)) {
      refuse(msg::kOutOfRange, kTriggerBoxes[i], true);
      return -1;
    }
  }
  const std::string register_number = editorshared::text_after(g.register_text, 2);
  if (!editorshared::register_device(kRegisterDevice, register_number, g.record.request_kind,
                                     g.record.request_number)) {
    refuse(msg::kOutOfRange, "txtDetail0", true);
    return -1;
  }
  // With a reception switch on, there must be at least as many ports as receive lines: 3 lines
  // with 2 ports is refused.
  const bool reception = g.record.reception == 1 || g.record.informing == 1;
  if (reception && static_cast<int>(fields.ports.size()) < g.record.receive_port_count) {
    refuse(msg::kTooFewPorts, "cmbLocal1", false);
    return -1;
  }
  return 0;
}

std::string EtherAllModel::general_bytes(const GeneralEntry& general) const {
  return bytes_of(general.record);
}

// Opens help at kHelpContext.
void EtherAllModel::help() {
  session().neighbours.help(kHelpContext);
}

}  // namespace lanevents
