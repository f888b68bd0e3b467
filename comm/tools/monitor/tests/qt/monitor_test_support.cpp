/*
 * Supplies the Qt application that the window tests share, and builds open records for a serial or
 * an Ethernet task. The application is made once, on the first call, on the offscreen platform
 * unless QT_QPA_PLATFORM is already set. Each record starts zeroed, so only the fields written
 * here are set.
 */
#include "monitor_test_support.h"

#include <cstring>

namespace monitor_test {

QApplication& application() {
  // Static because QApplication keeps a reference to argc and uses argv for its whole life.
  static int argc = 1;
  static char name[] = "commmonitor_qt_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own objects may outlive a static application at
  // exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

plclink::OpenRecord serial_record(const char* name, int com) {
  plclink::OpenRecord record{};
  // Copying at most size - 1 bytes into a zeroed array keeps the name terminated when it is too
  // long.
  std::strncpy(record.task_name, name, sizeof record.task_name - 1);
  record.port_kind = plclink::kPortSerial;
  record.port_number = static_cast<std::int16_t>(com);
  record.timeout = 5;
  record.line_word1 = 4;  // 19200
  record.line_word2 = 7;
  record.line_word3 = 2;  // even
  record.line_word4 = 1;
  return record;
}

plclink::OpenRecord ethernet_record(const char* name, int choice, bool through_unit) {
  plclink::OpenRecord record{};
  std::strncpy(record.task_name, name, sizeof record.task_name - 1);
  record.port_kind = plclink::kPortEthernet;
  record.port_number = 64;  // the computer's station
  record.timeout = 15;
  record.line_word2 = 9000;  // the computer's port
  record.line_word3 = 3;     // the unit's station
  record.line_word4 = static_cast<std::int16_t>(through_unit ? 1 : 2);
  std::strcpy(record.text1, "127.0.0.1");
  std::strcpy(record.unit_name, "127.0.0.2");
  record.unit_word = 9094;
  record.ether_manager_choice = static_cast<std::int16_t>(choice);
  return record;
}

}  // namespace monitor_test
