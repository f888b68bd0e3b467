// lanevents' names, built-in texts, list settings and the values of its
// lists.
#pragma once

#include <string>
#include <vector>

#include "editorshared/identity.h"
#include "editorshared/list_model.h"
#include "editorshared/session.h"
#include "records/ether_records.h"

namespace lanevents {

inline constexpr const char* kProgram = "lanevents";
inline constexpr int kHelpContext = 117;
inline constexpr const char* kDeviceSection = "Ethernet";
inline constexpr const char* kRegisterDevice = "DT";
inline constexpr std::size_t kPortChars = 5;
inline constexpr std::size_t kNameBytes = settingsfiles::kEtherNameBytes;
inline constexpr std::size_t kEventChars = 3;
inline constexpr std::size_t kContactChars = 4;
inline constexpr std::size_t kRegisterChars = 4;
inline constexpr std::size_t kAddressChars = 3;

// The texts the editor indexes in its tables.
namespace msg {
inline constexpr std::size_t kWait = 0;        // Information
inline constexpr std::size_t kOutOfRange = 2;  // Exclamation
inline constexpr std::size_t kStationPort = 3;
inline constexpr std::size_t kTooFewPorts = 4;
inline constexpr std::size_t kReceivePort = 5;
inline constexpr std::size_t kNoDeviceInfo = 6;
inline constexpr std::size_t kPortListed = 7;
inline constexpr std::size_t kPortsFull = 8;
inline constexpr std::size_t kDiscard = 2;  // MessageBox
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();
StateCaptions state_captions(const editorshared::EditorSession& session);

// The values of the drop-down lists.
std::vector<int> comm_timeouts();     // 49: 1-10, 15-60 by 5, 70-200 by 10, 250-950 by 50
std::vector<int> connect_timeouts();  // 21: 1-10, 15, 20, 25, 30, 40, 50, 60, 90, 120, 150, 180
std::vector<int> permit_waits();      // 43: 1-30, 35-95 by 5
std::vector<int> numbers(int first, int last);

// Design texts (UTF-8).
inline constexpr const char* kCaption = "Ethernetﾘﾓｰﾄ登録";

}  // namespace lanevents
