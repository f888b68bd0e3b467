/*
 * Carries out spreadsheet requests against PLC stations and sheet events. ServeRequests fetches
 * one request or the items of a batch from sheetlink, passes each through Admitted and Reachable,
 * and hands it to ExecuteRequest, which dispatches to the contact, word, text or station handler.
 * Word and contact writes are only queued in words_, sets_ and pulses_ and go out in FlushWrites,
 * while text writes and toggle reads are exchanged at once. A single request is then read back and
 * answered with SheetPutResult; a batch answers nothing. Each station's StationLine is made by
 * LineOf on first use and dropped when ServeRequests returns.
 */
#include "requests/request_server.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "collection/display_values.h"
#include "commonlib/device_address.h"
#include "commonlib/messages.h"
#include "formularun/formularun.h"
#include "plclink/codes.h"
#include "plctools/plctools.h"
#include "requests/text_words.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace {

using sheetlink::SheetExtra;
using sheetlink::SheetRequest;
using sheetlink::SheetValue;

// The station number that means every station: Admitted and ExecuteRequest accept it, Reachable
// lets it through unchecked, and ForStations fans it out on Ethernet ports.
constexpr std::int16_t kAllStations = 255;
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kFailed = -1;
constexpr std::int16_t kWriteDirection = 1;
constexpr std::int16_t kReadDirection = 0;
constexpr std::int16_t kSetReset = 1;
// Operation codes shared by contact, event and station requests; any other operation takes the
// state from first_bits of the value area.
constexpr std::int16_t kOff = -1;
constexpr std::int16_t kToggle = 0;
constexpr std::int16_t kOn = 1;
// A set/reset request whose first 32 value bits equal this queues no write at all.
constexpr std::int32_t kNothingToDo = -1;
// pulse_width is counted in 100 ms units, so a setting of 5 sleeps 500 ms; negative settings are
// clamped to 0 where used.
constexpr std::uint32_t kPulseUnitMs = 100;
// Two bytes per word: 16 words hold at most 32 bytes of text.
constexpr std::size_t kTextBytes = 2 * kTextWordsMax;

std::string letters_of(const SheetRequest& r) { return field_text(r.device); }
std::string number_of(const SheetRequest& r) { return field_text(r.number); }

// The value area's first 32 bits, which some operations take as the state.
std::int32_t first_bits(const SheetValue& value) {
  std::int32_t bits = 0;
  // Copies raw bytes rather than casting the pointer; the result is whatever the sender stored at
  // the start of the area.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Devices starting with V are sheet events, handled through SheetGetEvent/SheetSetEvent and never
// sent to a PLC.
bool is_event(const SheetRequest& r) { return r.device[0] == 'V'; }

// The words of a word request: form 2 is a 32-bit value, forms 0 (none
// given) and 1 a 16-bit one; any other form is refused (0).
int word_width(const SheetRequest& r) {
  if (r.form == 2) return 2;
  if (r.form == 0 || r.form == 1) return 1;
  return 0;
}

// The answer of a single request that was refused or failed: the failure value with background
// colour -1.
void answer_failed() {
  SheetValue answer{};
  answer.value = kRequestFailed;
  answer.back_colour = -1;
  SheetPutResult(&answer);
}

}  // namespace

std::int16_t ParseWordDevice(std::span<const DeviceName> table, std::string_view letters,
                             std::string_view number_text, std::int16_t& kind, std::int16_t& number) {
  // The first table entry whose name equals the letters exactly; case and spacing must match.
  const auto entry = std::find_if(table.begin(), table.end(), [&](const DeviceName& d) {
    return letters == field_text(d.name);
  });
  // Empty letters are refused even if the table holds an entry with an empty name.
  if (entry == table.end() || letters.empty()) return kFailed;
  // The copy gives the C call a terminated string, which a string_view need not be.
  const std::string digits(number_text);
  const std::int16_t value = commonlib_K_get_num10(digits.c_str());
  // A negative result or a number above the entry's max is refused; with max 8191, "8192" fails
  // and "8191" passes.
  if (value < 0 || value > entry->max) return kFailed;
  kind = entry->code;
  number = value;
  return 0;
}

// ----------------------------------------------------------------- the road

bool RequestServer::Admitted(const SheetRequest& r) {
  const bool valid = r.station >= 0 && r.station <= kAllStations;
  // A valid station is admitted when it is the broadcast number, is enabled, the main port is an
  // Ethernet unit, the device is an event, or the request is a station-use request, so a disabled
  // station can still be switched back on.
  if (valid && (r.station == kAllStations || app_.StationEnable[static_cast<std::size_t>(r.station)] != 0 ||
                ethernet_unit_port(app_.MainTask.port_kind) || is_event(r) ||
                r.kind == sheetlink::kRequestStation)) {
    return true;
  }
  SheetShowError(sheetlink::kShowTextOnly, with_number(app_.Message(msg::kStationNotInUse), r.station).c_str());
  return false;
}

void RequestServer::ServeRequests(bool batch, int count) {
  // The lines (and the polling threads they hold) last to the end of the
  // request or batch.
  struct LinesKept {
    // The destructor clears lines_ on every return path, so the next request or batch builds fresh
    // lines.
    std::map<std::int16_t, std::unique_ptr<StationLine>>& lines;
    ~LinesKept() { lines.clear(); }
  } kept{lines_};
  if (batch) {
    // Batch items are numbered from 1, and the count is held to 0..kBatchItemMax.
    const int items = std::clamp(count, 0, static_cast<int>(sheetlink::kBatchItemMax));
    for (int item = 1; item <= items; ++item) {
      SheetRequest request{};
      SheetValue value{};
      // An item that cannot be fetched, is refused or cannot be reached is skipped; execution
      // codes of batch items are ignored.
      if (SheetGetBatchItem(&request, &value, static_cast<std::int16_t>(item)) != sheetlink::kOk) continue;
      if (Admitted(request) && Reachable(request)) ExecuteRequest(request, value);
    }
    // One flush after all items, so writes of the whole batch share exchanges.
    FlushWrites();
    return;
  }
  SheetRequest request{};
  SheetValue value{};
  SheetExtra extra{};
  // Short-circuit order matters: a request that fails to fetch is neither admitted nor checked,
  // and an unreachable one is never executed.
  if (SheetGetRequest(&request, &value, &extra) != sheetlink::kOk || !Admitted(request) || !Reachable(request) ||
      ExecuteRequest(request, value) != 0) {
    answer_failed();
    return;
  }
  FlushWrites();
  // A broadcast has no single device to read back, so it only waits one pulse width and answers
  // nothing.
  if (request.station == kAllStations) {
    app_.environment().sleep(static_cast<std::uint32_t>(std::max<int>(app_.settings.pulse_width, 0)) * kPulseUnitMs);
    return;
  }
  ReadBackRequest(request, value, extra);
  SheetPutResult(&value);
}

StationLine& RequestServer::LineOf(std::int16_t station) {
  // operator[] inserts an empty pointer the first time a station is named; the line is built then.
  std::unique_ptr<StationLine>& line = lines_[station];
  if (!line) line = std::make_unique<StationLine>(app_, station);
  return *line;
}

bool RequestServer::Reachable(const SheetRequest& r) {
  // Only word, text and non-event contact requests exchange with a PLC; station requests and
  // events always pass.
  const bool reaches_plc = r.kind == sheetlink::kRequestWord || r.kind == sheetlink::kRequestText ||
                           (r.kind == sheetlink::kRequestContact && !is_event(r));
  // Station 255 goes to the stations that answer, each on its own line.
  if (!reaches_plc || r.station < 0 || r.station >= kAllStations) return true;
  const StationLine& line = LineOf(r.station);
  // ShowMissing shows why the line is unusable; the request passes only when nothing is missing.
  line.ShowMissing(app_, r.station);
  return line.missing() == StationLine::Missing::none;
}

void RequestServer::ReportError(std::int16_t station, int code) {
  StationLine& line = LineOf(station);
  // Without its own polling thread, the error goes to the application's common report.
  if (!line.through_thread()) {
    app_.ReportPlcError(code);
    return;
  }
  // The thread's own work block names the exchange; the probe that follows
  // shows the thread whether its unit still answers.
  plctools::PlcWorkBlock& work = *line.work();
  char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
  // The text is shown and the station probed only when commonlib_K_neterr returns nonzero.
  if (commonlib_K_neterr(work.node, work.command, static_cast<std::int16_t>(code), app_.settings.language, text) != 0) {
    SheetShowError(sheetlink::kShowTextOnly, text);
    PlcCheckStation(&work, line.record(), work.node);
  }
}

std::int16_t RequestServer::ExecuteRequest(const SheetRequest& r, SheetValue& value) {
  // Checked again here since ExecuteRequest is public and may be called without ServeRequests.
  if (r.station < 0 || r.station > kAllStations) return kFailed;
  switch (r.kind) {
    case sheetlink::kRequestContact: return ExecuteContact(r, value);
    case sheetlink::kRequestWord: return ExecuteWord(r, value);
    case sheetlink::kRequestText: return ExecuteText(r, value);
    case sheetlink::kRequestStation: return ExecuteStation(r, value);
    // Unknown request kinds do nothing and count as done.
    default: return 0;
  }
}

std::int16_t RequestServer::ExecuteContact(const SheetRequest& r, SheetValue& value) {
  const std::string text = letters_of(r) + number_of(r);
  std::int16_t kind = 0;
  std::int32_t number = 0;
  if (is_event(r)) {
    if (commonlib_K_Get_Fmr(text.c_str(), &kind, &number) != 0) return kFailed;
    const auto event = static_cast<std::int16_t>(number);
    std::int16_t state = 0;
    switch (r.operation) {
      case kOff: state = 0; break;
      case kToggle: state = SheetGetEvent(event) == 0 ? 1 : 0; break;
      case kOn: state = 1; break;
      default: state = static_cast<std::int16_t>(first_bits(value)); break;
    }
    // Negative codes are returned as failures; any non-negative code counts as success.
    const std::int16_t code = SheetSetEvent(event, state);
    return code < 0 ? code : std::int16_t{0};
  }
  if (commonlib_K_Get_Device(text.c_str(), &kind, &number) != 0) return kFailed;
  // Anything other than set/reset is a pulse: a 1 queued in pulses_ that WriteContacts turns back
  // to 0 after the pulse width.
  if (r.form != kSetReset) {
    QueueBitWrite(r.station, kind, number, 1, false);
    return 0;
  }
  std::int32_t state = 0;
  switch (r.operation) {
    case kOff: state = 0; break;
    case kOn: state = 1; break;
    case kToggle: {
      std::int16_t now = 0;
      StationLine& line = LineOf(r.station);
      // A toggle must know the present state, so it reads the bit now, ahead of the flush; a
      // failed read marks the value failed, is reported, and queues nothing.
      const std::int16_t code = PlcReadBit(line.work(), line.record(), r.station, kind, kNoBank, number, &now);
      if (code != 0) {
        value.value = kRequestFailed;
        ReportError(r.station, code);
        return code;
      }
      state = now != 0 ? 0 : 1;
      break;
    }
    default:
      state = first_bits(value);
      if (state == kNothingToDo) return 0;
      break;
  }
  // Any nonzero state is written as 1, so a value area of 7 sets the bit.
  QueueBitWrite(r.station, kind, number, static_cast<std::int16_t>(state != 0 ? 1 : 0), true);
  return 0;
}

// A word value: through its operation formula, then cut to its width. A
// value the width cannot hold, one that is not a number, or a formula that
// fails writes nothing.
std::int16_t RequestServer::ExecuteWord(const SheetRequest& r, const SheetValue& area) {
  const int width = word_width(r);
  if (width == 0) return kFailed;
  double value = area.value;
  StationLine& line = LineOf(r.station);
  // A nonzero operation names a formula that converts the sheet value before writing; its failure
  // writes nothing.
  if (r.operation != 0 &&
      FormulaApply(line.work(), line.record(), r.station, r.operation, kWriteDirection, &value) != 0) {
    return kFailed;
  }
  if (!std::isfinite(value)) return kFailed;
  const double whole = std::trunc(value);
  // The range accepts both signed and unsigned forms: width 1 takes -32768..65535, so 40000
  // becomes bits 0x9C40 and is sent as the word -25536.
  const double low = width == 1 ? -32768.0 : -2147483648.0;
  const double high = width == 1 ? 65535.0 : 4294967295.0;
  if (whole < low || whole > high) return kFailed;
  // Going through int64 keeps negatives in two's complement: -1 with width 2 gives 0xFFFFFFFF,
  // both words -1.
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(whole));
  // Low word first: 70000 (0x11170) gives words 4464 and 1 at the device and the next number.
  const std::int16_t words[2] = {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
  std::int16_t kind = 0;
  std::int16_t number = 0;
  // The device is parsed only after the formula has run, so a bad device name is refused after the
  // conversion.
  if (!ParseDevice(r, kind, number)) return kFailed;
  QueueWordWrite(r.station, kind, number, width, words);
  return 0;
}

std::int16_t RequestServer::ExecuteText(const SheetRequest& r, const SheetValue& value) {
  if (r.form < 1) return kFailed;
  // form is the word count, capped at 16.
  const int count = std::min<int>(r.form, kTextWordsMax);
  std::int16_t words[kTextWordsMax] = {};
  // strnlen bounds the text at 32 bytes, since the area need not be terminated.
  pack_text_words(std::string_view(value.text, strnlen(value.text, kTextBytes)), app_.settings.language,
                  app_.settings.shift_jis_reverse, std::span<std::int16_t>(words, static_cast<std::size_t>(count)));
  std::int16_t kind = 0;
  std::int16_t number = 0;
  if (!ParseDevice(r, kind, number)) return kFailed;
  StationLine& line = LineOf(r.station);
  // Text is written at once rather than queued, so it reaches the PLC before any writes queued
  // earlier in the same batch.
  const std::int16_t code = PlcWriteWords(line.work(), line.record(), r.station, kind, number, kNoBank,
                                          static_cast<std::int16_t>(count), words);
  if (code != 0) ReportError(r.station, code);
  return code;
}

std::int16_t RequestServer::ExecuteStation(const SheetRequest& r, const SheetValue& value) {
  if (!valid_station(r.station)) return kFailed;
  const auto s = static_cast<std::size_t>(r.station);
  std::int16_t use = app_.StationUse[s];
  switch (r.operation) {
    case kToggle: use = use != 0 ? 0 : 1; break;
    case kOn: use = 1; break;
    case kOff: use = 0; break;
    default: use = first_bits(value) != 0 ? 1 : 0; break;
  }
  app_.StationUse[s] = use;
  // Only a selected station takes the new use at once, as its enable flag and its answering state;
  // otherwise the use is stored and a message shown.
  if (app_.StationSelected[s] != 0) {
    app_.StationEnable[s] = use;
    app_.work.station_state[s] = use != 0 ? plctools::kStationAnswers : plctools::kStationSilent;
  } else {
    SheetShowError(sheetlink::kShowTextOnly, with_number(app_.Message(msg::kStationNotSelected), r.station).c_str());
  }
  return 0;
}

bool RequestServer::ParseDevice(const SheetRequest& r, std::int16_t& kind, std::int16_t& number) {
  return ParseWordDevice(app_.DeviceNameTable, letters_of(r), number_of(r), kind, number) == 0;
}

void RequestServer::QueueWordWrite(std::int16_t station, std::int16_t kind, std::int32_t number, int width,
                                   const std::int16_t* words) {
  // One queue entry per word at consecutive numbers: a width-2 write to 100 queues 100 with the
  // low word and 101 with the high word.
  for (int i = 0; i < width; ++i) words_.put({station, kind, number + i, words[i]});
}

void RequestServer::QueueBitWrite(std::int16_t station, std::int16_t kind, std::int32_t number, std::int16_t value,
                                  bool stay) {
  (stay ? sets_ : pulses_).put({station, kind, number, value});
}

// ----------------------------------------------------------------- read back

// Reads `count` words from the request's device; a failed exchange is
// reported.
bool RequestServer::ReadDeviceWords(const SheetRequest& r, int count, std::int16_t* words) {
  std::int16_t kind = 0;
  std::int16_t number = 0;
  if (!ParseDevice(r, kind, number)) return false;
  StationLine& line = LineOf(r.station);
  const std::int16_t code = PlcReadWords(line.work(), line.record(), r.station, kind, number, kNoBank,
                                         static_cast<std::int16_t>(count), words);
  if (code != 0) ReportError(r.station, code);
  return code == 0;
}

void RequestServer::ReadBackRequest(const SheetRequest& r, SheetValue& value, const SheetExtra& extra) {
  // The cell of the request, used to find the display records that show this device.
  const ItemCell cell{extra.cell[0], extra.cell[1]};
  switch (r.kind) {
    case sheetlink::kRequestContact: {
      const std::string text = letters_of(r) + number_of(r);
      std::int16_t kind = 0;
      std::int32_t number = 0;
      std::int16_t state = 0;
      if (is_event(r)) {
        if (commonlib_K_Get_Fmr(text.c_str(), &kind, &number) != 0) return;
        state = SheetGetEvent(static_cast<std::int16_t>(number));
        if (state < 0) return;
      } else {
        if (commonlib_K_Get_Device(text.c_str(), &kind, &number) != 0) return;
        StationLine& line = LineOf(r.station);
        const std::int16_t code = PlcReadBit(line.work(), line.record(), r.station, kind, kNoBank, number, &state);
        if (code != 0) return;
      }
      // The state actually shown comes back from StoreShownState and is what the answer carries.
      state = app_.StoreShownState(cell, state, is_event(r));
      bit_text_into(extra.definition, state != 0, value.text, sizeof value.text, value.text_colour, value.back_colour);
      value.value = state;
      return;
    }
    case sheetlink::kRequestWord: {
      const int width = word_width(r);
      std::int16_t words[2] = {};
      if (width == 0 || !ReadDeviceWords(r, width, words)) {
        value.value = kRequestFailed;
        return;
      }
      const std::span<const std::int16_t> read(words, static_cast<std::size_t>(width));
      value.value = word_record_value(read, 0, false);
      StationLine& line = LineOf(r.station);
      // On an unsigned link the shown value is the first word read as unsigned, so a word of -1
      // shows 65535.
      const bool unsigned_words = line.work()->link_type[r.station] == plctools::kLinkTypeUnsigned;
      app_.ForShownRecords(cell, [&](sheetlink::DisplayRecord& record, sheetlink::DisplayRecord&) {
        std::copy(read.begin(), read.end(), record.values);
        double shown = unsigned_words ? static_cast<double>(static_cast<std::uint16_t>(words[0])) : value.value;
        // A nonzero definition names a read-direction formula; if it fails, 0 is shown.
        if (extra.definition != 0 &&
            FormulaApply(line.work(), line.record(), r.station, extra.definition, kReadDirection, &shown) != 0) {
          shown = 0.0;
        }
        record.value = shown;
        value.value = shown;
      });
      return;
    }
    case sheetlink::kRequestText: {
      // The clamp keeps the read within the buffer; form below 1 is still refused just after.
      const int count = std::clamp<int>(r.form, 1, kTextWordsMax);
      std::int16_t words[kTextWordsMax] = {};
      if (r.form < 1 || !ReadDeviceWords(r, count, words)) {
        value.value = kRequestFailed;
        return;
      }
      unpack_text_words(std::span<const std::int16_t>(words, static_cast<std::size_t>(count)), app_.settings.language,
                        app_.settings.shift_jis_reverse, value.text, kTextBytes + 1);
      app_.ForShownRecords(cell, [&](sheetlink::DisplayRecord& record, sheetlink::DisplayRecord&) {
        std::copy(words, words + count, record.values);
      });
      return;
    }
    case sheetlink::kRequestStation: {
      if (!valid_station(r.station)) return;
      // Any nonzero use is reported as 1.
      const std::int16_t use = app_.StationUse[static_cast<std::size_t>(r.station)] != 0 ? 1 : 0;
      bit_text_into(extra.definition, use != 0, value.text, sizeof value.text, value.text_colour, value.back_colour);
      value.value = use;
      app_.ForShownRecords(cell, [&](sheetlink::DisplayRecord& record, sheetlink::DisplayRecord&) {
        record.values[0] = use;
      });
      return;
    }
    default:
      return;
  }
}

// ------------------------------------------------------------------ the flush

template <typename Write>
std::int16_t RequestServer::ForStations(std::int16_t station, Write write) {
  // A single station, or a broadcast on a non-Ethernet port, is one call with the station number
  // as given.
  if (station != kAllStations || !plclink::is_ethernet_port(app_.MainTask.port_kind)) return write(station);
  std::int16_t code = 0;
  for (int s = 0; s <= kLastStation; ++s) {
    const auto i = static_cast<std::size_t>(s);
    if (app_.StationEnable[i] == 1 && app_.work.station_state[i] == plctools::kStationAnswers) {
      // The code returned is that of the last station written; an earlier failure is overwritten,
      // and 0 comes back when no station qualifies.
      code = write(static_cast<std::int16_t>(s));
    }
  }
  return code;
}

// One run of words; with `off`, the same run with every value 0.
std::int16_t RequestServer::WriteWordRun(const WordWrite& w, bool off) {
  return ForStations(w.station, [&](std::int16_t station) {
    // The off form keeps the run's length but sends zeros.
    std::vector<std::int16_t> values = off ? std::vector<std::int16_t>(w.values.size(), 0) : w.values;
    StationLine& line = LineOf(station);
    return PlcWriteWords(line.work(), line.record(), station, w.kind, static_cast<std::int16_t>(w.first), kNoBank,
                         static_cast<std::int16_t>(values.size()), values.data());
  });
}

std::int16_t RequestServer::FlushWrites() {
  // The worker is held around all exchanges of the flush and released once they are done.
  app_.HoldWorker();
  std::int16_t code = 0;
  // Each failed run is reported and the remaining runs still go out; code ends as the last run's.
  for (const WordWrite& w : plan_word_writes(words_.take())) {
    code = WriteWordRun(w, false);
    if (code != 0) ReportError(w.station, code);
  }
  // Set/reset contacts are written before pulses.
  if (!sets_.empty()) code = WriteContacts(sets_, false);
  if (!pulses_.empty()) code = WriteContacts(pulses_, true);
  app_.ReleaseWorker();
  return code;
}

// A pulse's write is followed, after the pulse width, by the same write
// with every value 0.
std::int16_t RequestServer::WriteContacts(WriteQueue& queue, bool pulse) {
  const ContactWrites plan = plan_contact_writes(queue.take());
  const std::uint32_t width = static_cast<std::uint32_t>(std::max<int>(app_.settings.pulse_width, 0)) * kPulseUnitMs;
  std::int16_t code = 0;
  auto write_words = [&](const WordWrite& w, bool off) { return WriteWordRun(w, off); };
  auto write_bits = [&](const BitWrite& b, bool off) {
    return ForStations(b.station, [&](std::int16_t station) {
      // Copies are made because PlcWriteBits takes non-const pointers.
      std::vector<std::int16_t> kinds = b.kinds;
      std::vector<std::int32_t> numbers = b.numbers;
      std::vector<std::int16_t> values = b.values;
      if (off) std::fill(values.begin(), values.end(), std::int16_t{0});
      StationLine& line = LineOf(station);
      return PlcWriteBits(line.work(), line.record(), static_cast<std::int16_t>(values.size()), station,
                          kinds.data(), numbers.data(), values.data(), 0);
    });
  };
  // A pulse waits and writes zeros only if its first write succeeded; either failure is reported
  // against the entry's station.
  auto run = [&](auto& write, const auto& entry) {
    code = write(entry, false);
    if (code == 0 && pulse) {
      app_.environment().sleep(width);
      code = write(entry, true);
    }
    if (code != 0) ReportError(entry.station, code);
  };
  for (const WordWrite& w : plan.words) run(write_words, w);
  for (const BitWrite& b : plan.bits) run(write_bits, b);
  // The code of the last entry written, words before bits.
  return code;
}

}  // namespace tavro
