#include "manager_app.h"

#include <cstdio>

#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "plclink_calls.h"
#include "plcresources/message_box.h"
#include "plcresources/resource_module.h"

namespace commmanager {
namespace {

using namespace plclink;

// The program's own text of string 129, for when no resource file loads.
constexpr std::string_view kAlreadyRunningText =
    "\x82\xB7\x82\xC5\x82\xC9"
    "QORNET"
    "\xCF\xC8\xB0\xBC\xDE\xAC\xB0\x82\xCD\x8E\xC0\x8D"
    "s"
    "\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";

bool has_ethernet_units(int manager) {
  return manager >= kManagerEtherFirst && manager <= kManagerEtherLast;
}

// Ethernet unit tables are given back for every index from the first
// Ethernet manager on; where none was mapped nothing happens.
bool may_hold_ethernet_units(int manager) {
  return manager >= kManagerEtherFirst && manager <= kManagerLast;
}

}  // namespace

CManagerApp::CManagerApp(const ManagerCommandLine& command, const LineCatalog& lines,
                         const ManagerTiming& timing)
    : command_(command),
      frame_(command.manager, timing, lines, loop_),
      mutex_name_(numbered_name(kManagerMutexPrefix, command.manager)) {}

CManagerApp::~CManagerApp() = default;

int CManagerApp::InitInstance() {
  const int manager = command_.manager;
  if (!valid_manager(manager)) {
    std::fprintf(stderr, "commmanager: there is no manager %d\n", manager);
    exit_code_ = kExitBadCommandLine;
    return 0;
  }
  resources_.LoadFor(0, command_.language, kResourceBaseName);
  font_.Create(resources_.language());  // a font only for the English resources
  frame_.port().set_dialog_font(&font_);
  settings_ = read_manager_settings(plclink_calls::settings_file());
  frame_.port().set_settings(settings_);
  QorMgrMemoryAllocforAPI(manager);

  auto mutex = platform::NamedMutex::open_or_create(mutex_name_);
  if (mutex && !mutex->created_new()) {
    mutex->close();
    plcresources::message_box().show_ok(
        plcresources::load_string(kAlreadyRunningString, kAlreadyRunningText));
    QorMgrMemoryFreeforAPI(manager);
    exit_code_ = kExitAlreadyRunning;
    return 0;
  }
  if (!mutex) {
    FailStart(mutex.error().message);
    return 0;
  }
  mutex_ = std::move(mutex.value());

  if (auto created = frame_.Create(); !created) {
    FailStart(created.error().message);
    return 0;
  }
  ready_event_name_ = numbered_name(kLockEventPrefix, manager);
  QorSetHandle(frame_.id(), manager);
  plclink_calls::map_device_log(manager);
  if (has_ethernet_units(manager)) plclink_calls::map_ethernet_units(manager);
  ManagerEventCtl(ready_event_name_.c_str());
  return 1;
}

// A manager that cannot serve gives everything back, so that the next
// start of this index can succeed, and then wakes the core library that
// waits for it: it finds no published endpoint and reports that.
void CManagerApp::FailStart(const std::string& why) {
  const int manager = command_.manager;
  std::fprintf(stderr, "commmanager: manager %d cannot start: %s\n", manager, why.c_str());
  frame_.Destroy();
  QorSetHandle(0, manager);
  QorMgrMemoryFreeforAPI(manager);
  mutex_.close();
  ManagerEventCtl(numbered_name(kLockEventPrefix, manager).c_str());
  exit_code_ = kExitStartFailed;
}

int CManagerApp::Run() {
  return loop_.run();
}

void CManagerApp::ReleaseBlocks() {
  const int manager = command_.manager;
  plclink_calls::unmap_device_log(manager);
  if (may_hold_ethernet_units(manager)) plclink_calls::unmap_ethernet_units(manager);
  QorMgrMemoryFreeforAPI(manager);
}

int CManagerApp::ExitInstance() {
  const int manager = command_.manager;
  QorSetHandle(0, manager);
  frame_.port().CloseAll();
  ReleaseBlocks();
  frame_.Destroy();
  // Last: until here this process still owns the port, the endpoint name
  // and the shared blocks of its index, so no second manager may start.
  mutex_.close();
  return exit_code_;
}

int run_manager(int argc, const char* const* argv, const LineCatalog& lines) {
  const ManagerCommandLine command = parse_manager_command_line(join_arguments(argc, argv));
  CManagerApp app(command, lines, ManagerTiming::from_environment());
  if (app.InitInstance() == 0) return app.exit_code();
  app.Run();
  return app.ExitInstance();
}

}  // namespace commmanager
