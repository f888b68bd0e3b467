// The road of a spreadsheet request: fetched from sheetlink on the main
// loop's next pass, admitted or refused, carried out (device writes are
// queued and flushed in as few exchanges as possible), read back and
// answered. A batch carries out its items and answers nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "requests/station_line.h"
#include "requests/write_queue.h"
#include "settings/station_files.h"
#include "sheetlink/records.h"

namespace tavro {

class CTavroApp;

inline constexpr double kRequestFailed = -1.0;
inline constexpr int kTextWordsMax = 16;

// ParseWordDevice: letters listed in the device table (exact text) and a
// number of decimal digits no higher than the device's highest; 0, or -1.
std::int16_t ParseWordDevice(std::span<const DeviceName> table, std::string_view letters,
                             std::string_view number_text, std::int16_t& kind, std::int16_t& number);

class RequestServer {
 public:
  explicit RequestServer(CTavroApp& app) : app_(app) {}

  // The single request (batch false) or the `count` items of a batch.
  void ServeRequests(bool batch, int count);
  // 0 when done or queued; else a refusal or failure code.
  std::int16_t ExecuteRequest(const sheetlink::SheetRequest& request, sheetlink::SheetValue& value);
  void ReadBackRequest(const sheetlink::SheetRequest& request, sheetlink::SheetValue& value,
                       const sheetlink::SheetExtra& extra);
  // Writes the queues; the code of the last exchange.
  std::int16_t FlushWrites();

  void QueueWordWrite(std::int16_t station, std::int16_t kind, std::int32_t number, int width,
                      const std::int16_t* words);
  void QueueBitWrite(std::int16_t station, std::int16_t kind, std::int32_t number, std::int16_t value, bool stay);

  const WriteQueue& word_queue() const { return words_; }
  const WriteQueue& set_queue() const { return sets_; }
  const WriteQueue& pulse_queue() const { return pulses_; }

 private:
  bool Admitted(const sheetlink::SheetRequest& request);
  std::int16_t ExecuteContact(const sheetlink::SheetRequest& request, sheetlink::SheetValue& value);
  std::int16_t ExecuteWord(const sheetlink::SheetRequest& request, const sheetlink::SheetValue& value);
  std::int16_t ExecuteText(const sheetlink::SheetRequest& request, const sheetlink::SheetValue& value);
  std::int16_t ExecuteStation(const sheetlink::SheetRequest& request, const sheetlink::SheetValue& value);
  std::int16_t WriteContacts(WriteQueue& queue, bool pulse);
  std::int16_t WriteWordRun(const WordWrite& write, bool off);
  // Runs `write` for `station`, or, for station 255 on the Ethernet ports,
  // for every enabled station that answers.
  template <typename Write>
  std::int16_t ForStations(std::int16_t station, Write write);
  bool ParseDevice(const sheetlink::SheetRequest& request, std::int16_t& kind, std::int16_t& number);
  bool ReadDeviceWords(const sheetlink::SheetRequest& request, int count, std::int16_t* words);
  // The line to `station`, made on first use and kept to the end of the
  // request (or batch).
  StationLine& LineOf(std::int16_t station);
  // A request that reaches the PLC of a station that cannot be reached now
  // is refused with a text that says why.
  bool Reachable(const sheetlink::SheetRequest& request);
  // A failed exchange with `station`: reported, and the station probed
  // again through the same line.
  void ReportError(std::int16_t station, int code);

  CTavroApp& app_;
  std::map<std::int16_t, std::unique_ptr<StationLine>> lines_;
  WriteQueue words_;
  WriteQueue sets_;
  WriteQueue pulses_;
};

}  // namespace tavro
