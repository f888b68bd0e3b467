// The main program's application object: its shared state, the start-up
// and shutdown in their fixed order, the frame's message handling and the
// 50-ms main loop with its tick timers and the worker hand-shake. No widget
// here: the frame's window is a FrameView, the boxes and the clock come
// from an Environment, and the loop is a platform::EventLoop.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core_seam.h"
#include "app/environment.h"
#include "loop/tick_timers.h"
#include "loop/worker.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/link_service.h"
#include "plclink/records.h"
#include "plctools/records.h"
#include "settings/app_settings.h"
#include "settings/station_files.h"

namespace tavro {

// The flags the frame sets for the private messages (0/1).
struct MessageFlags {
  std::int32_t batch = 0;
  std::int32_t batch_count = 0;
  std::int32_t single = 0;
  std::int32_t command = 0;
  std::int32_t display_taken = 0;
  std::int32_t file_done = 0;
  std::int32_t macro_done = 0;
  std::int32_t cyclic = 0;
  std::int32_t station_check = 0;
  std::int32_t mail_reset = 0;
  std::int16_t collect = 1;
  std::int16_t stop_pending = 0;
};

struct LinkChannel {
  std::int16_t state = 0;
  std::int16_t counter = 0;
};

// The eleven data areas, zero-filled, in the order they are made.
inline constexpr int kDataAreas = 11;
inline constexpr std::array<std::size_t, kDataAreas> kDataAreaBytes{
    475136, 475136, 475136, 147456, 147456, 32768, 376832, 163200, 2000, 169200, 147456};
namespace area {
inline constexpr int kDisplayRecords = 0;
}
inline constexpr std::size_t kDisplayRecordBytes = 58;

// How long the end of the program waits for a running worker step.
inline constexpr std::uint32_t kWorkerEndWaitMs = 10000;
inline constexpr std::uint32_t kHoldSleepMs = 100;
inline constexpr std::uint32_t kMainTimerMs = 50;

class CTavroApp {
 public:
  CTavroApp(platform::EventLoop& loop, Environment& env, FrameView& view, CoreCalls& core);
  ~CTavroApp();
  CTavroApp(const CTavroApp&) = delete;
  CTavroApp& operator=(const CTavroApp&) = delete;

  // Start-up; false ends the program (ExitInstance still runs).
  bool InitInstance();
  // Shutdown; the program's exit code.
  int ExitInstance();
  // The frame's close handler: closes the connections, then ends the loop.
  void OnClose();

  // The frame's window procedure for the messages that reach its endpoint.
  std::int32_t OnFrameMessage(const platform::IncomingMessage& message);

  // One pass of the main loop (the body of timer 120).
  void OnMainTick();
  int ServeMessageFlags();
  void UpdateTickTimers();
  void DispatchJobs();
  void WorkerStep();

  void CheckStations(std::int16_t store);
  std::int16_t ProbeStation(std::int16_t station);
  void ReportPlcError(int code);
  int IsMainLinkReady() const;
  void SetSheetBusy(std::int16_t flag);
  void CloseMessageWindows();
  void UnregisterMessageWindows();

  void WriteMessageLog(const std::string& text, int code);
  void RestoreEventStates(int save_no);
  void SaveEventStates();
  int ReadPcUnit(int block);
  int ReadRelaySettings(int site);

  // The frame's endpoint id (0 before step 1 of the start).
  platform::EndpointId frame_id() const { return frame_ ? frame_->id() : 0; }
  bool started() const { return started_ != 0; }

  // State shared with the later parts of the program.
  AppSettings settings;
  plclink::OpenRecord MainTask{};
  plclink::OpenRecord AlarmTask{};
  plctools::PlcWorkBlock work{};
  std::vector<std::int16_t> link_table;
  MessageFlags flags;
  TickTimerTable timers{};
  std::array<LinkChannel, 4> channels{};
  StationFlags StationEnable{};
  StationFlags StationSelected{};
  StationFlags StationUse{};
  std::vector<DeviceName> DeviceNameTable;
  std::array<std::vector<std::uint8_t>, kDataAreas> areas;
  std::int16_t operating = 0;
  std::int16_t stop_loop = 0;
  std::int16_t main_open = 0;
  std::int16_t alarm_open = 0;
  std::int16_t connected_site = -1;
  std::int16_t alarm_reception_mode = 0;
  std::int32_t callPassActive = 0;
  // Collection steps the worker has run (the collection itself is a later
  // step); tests watch it.
  std::atomic<int> worker_steps{0};

 private:
  bool SetMessageNumbers();
  bool LbTavroMemAlloc();
  void FreeDataAreas();
  bool ReadDeviceTable();
  bool StartEventObjects();
  bool StartLinkService();
  int OpenConnections();
  bool OpenMainConnection(std::string& error_text);
  bool OpenAlarmConnection(std::string& error_text);
  std::string ConnectionErrorText(int code) const;
  static std::string PortText(const plclink::OpenRecord& task);
  void HoldWorker();
  void ReleaseWorker();
  void ArmMainTimer();
  void OnMainTimer();
  std::string Message(int number) const;
  void ErrorBox(const std::string& text) { env_.error_box(text, kErrorCaptionText); }
  std::string LinkAdviseData();

  static constexpr const char* kErrorCaptionText = "TAVRO ERROR MESSAGE";

  platform::EventLoop& loop_;
  Environment& env_;
  FrameView& view_;
  CoreCalls& core_;
  std::unique_ptr<platform::Endpoint> frame_;
  std::unique_ptr<platform::LinkServer> link_server_;
  std::unique_ptr<Worker> worker_;
  std::int32_t marker_ = -1;
  std::int16_t started_ = 0;
  platform::EventLoop::TimerId main_timer_ = 0;
  // The timers and the collect flag, which the worker reads.
  std::mutex shared_mutex_;
  char error_text_[512] = {};
};

}  // namespace tavro
