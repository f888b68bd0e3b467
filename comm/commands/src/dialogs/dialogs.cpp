/*
 * Backs the library's dialogs: a list of the tasks under the caller's manager, a table of the
 * ether managers' ipunit entries, and an overwrite question. The windows themselves come from the
 * DialogUi that dialog_ui() picks. That is an installed one, else a Qt one when built with it,
 * else a headless one that shows nothing and chooses nothing. QorGetTaskLCdata and QorGetTcpIpData
 * load the command resources, fill a dialog and run it through that UI. They copy out the chosen
 * unit and route words, or the chosen entry, and return 1 only on a choice and 0 otherwise.
 */
#include "plccmd/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "command_texts.h"
#include "plccmd/route_texts.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/ipunit.h"
#include "routes/route_texts.h"

#if PLCCMD_WITH_QT
#include "qt/qt_dialogs.h"
#endif

namespace plccmd {
namespace {

constexpr int kStrOverwriteTitle = 44;
constexpr int kStrNoRunningTask = 68;
constexpr int kStrWith = 66;
constexpr int kStrWithout = 67;
// Column titles as string ids, one per field of a row, turned into text by EtherTaskDialog's
// constructor.
constexpr int kColumnTitles[EtherTaskDialog::kColumns] = {63, 72, 57, 58, 59, 60, 61, 64, 65};
// An entry's header is shown as the "without" text only for 2 and as "with" for any other value;
// accept writes back 2 or 1.
constexpr std::int16_t kHeaderWithout = 2;
constexpr std::int16_t kHeaderWith = 1;
constexpr const char* kMessageTitle = "QORNET Manager";
// Bytes of a task's routing text copied into the route words and from there to the caller.
constexpr std::size_t kRouteBytes = TaskSelectionDialog::kRouteWords * sizeof(std::int32_t);

const plclink::GlobalBlock* global_block() {
  plclink::GlobalBlock* block = nullptr;
  // The block comes back as the return value; callers treat null as no global data.
  return QorGetDataHandle(&block);
}

std::string task_name(int task) {
  const plclink::TaskBlock* block = QorTaskGetDataHandle(task);
  if (block == nullptr) return {};
  // The name stops at its first NUL or at the field's end, so a name that fills the field is still
  // read in bounds.
  return std::string(block->task_name, strnlen(block->task_name, sizeof block->task_name));
}

std::string number_text(int value) { return std::to_string(value); }

// Without a display: no window, nobody to choose.
class HeadlessDialogUi final : public DialogUi {
 public:
  // The runs return 0, which both exports take as no choice because they need 1; the overwrite
  // question answers No.
  void message(const std::string&, const std::string&) override {}
  int run_task_selection(TaskSelectionDialog&) override { return 0; }
  int run_ether_tasks(EtherTaskDialog&) override { return 0; }
  int run_overwrite(WindowId, OverwriteDialog&) override { return OverwriteDialog::kNo; }
};

// g_mutex guards only the choice of UI; the reference returned is used after the lock is released.
std::mutex g_mutex;
DialogUi* g_installed = nullptr;

}  // namespace

DialogUi::~DialogUi() = default;

DialogUi& dialog_ui() {
  std::lock_guard lock(g_mutex);
  if (g_installed != nullptr) return *g_installed;
#if PLCCMD_WITH_QT
  // A null Qt UI falls through to the headless one.
  if (DialogUi* qt = qt_dialog_ui()) return *qt;
#endif
  // A function-local static, built on first use and shared by every caller that falls back.
  static HeadlessDialogUi headless;
  return headless;
}

void set_dialog_ui(DialogUi* ui) {
  std::lock_guard lock(g_mutex);
  // Null removes the installed UI, so the next dialog_ui() falls back again.
  g_installed = ui;
}

// ---------------------------------------------------------------------------

TaskSelectionDialog::TaskSelectionDialog(OpenRecord& record) : record_(record) {}

int TaskSelectionDialog::fill() {
  items_.clear();
  listed_ = 0;
  chosen_ = -1;
  chosen_unit_ = -1;
  chosen_text_ = " ";
  route_text_ = " ";
  const int manager = record_.manager_index;
  root_ = std::string(plclink::route_name(manager));
  const plclink::GlobalBlock* global = global_block();
  // Without a global block, a valid manager or a manager window, the list stays empty and listed_
  // stays 0.
  if (global == nullptr || !plclink::valid_manager(manager) ||
      global->manager_windows[manager - 1] == 0) {
    return 0;
  }
  // The manager's user count bounds the list, and listed_ keeps that expected count rather than
  // the number found, for tasks_changed.
  const int expected = global->user_counts[manager - 1];
  if (expected == 0) return 0;
  listed_ = expected;
  for (int task = 1; task <= plclink::kTaskCount; ++task) {
    // The calling task is never offered.
    if (task == record_.task_number) continue;
    if (global->task_managers[task - 1] != manager) continue;
    char text[8];
    // "%03d " gives "007 " for task 7, and select reads the number back from these three digits.
    std::snprintf(text, sizeof text, "%03d ", task);
    items_.push_back({task, text + task_name(task)});
    if (static_cast<int>(items_.size()) >= expected) break;
  }
  return static_cast<int>(items_.size());
}

int TaskSelectionDialog::select(const std::string& text) {
  // A text that does not start with a digit is no task item, so the earlier choice stands.
  const bool task_item = !text.empty() && text[0] >= '0' && text[0] <= '9';
  if (!task_item) return chosen_;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].text != text) continue;
    chosen_ = static_cast<int>(i);
    chosen_text_ = text;
    const int task = std::atoi(text.substr(0, 3).c_str());
    const plclink::TaskBlock* block = QorTaskGetDataHandle(task);
    // A task without a block keeps its item chosen, but chosen_unit_ keeps its earlier value,
    // which is -1 after fill, and QorGetTaskLCdata then returns 0.
    if (block == nullptr) return chosen_;
    chosen_unit_ = block->unit_number;
    // The raw bytes are kept for the caller, and the text up to its first NUL goes through
    // QorNewCnvCmdLine to give route_text_.
    std::memcpy(route_words_, block->routing_text, kRouteBytes);
    const std::string route(block->routing_text, strnlen(block->routing_text, kRouteBytes));
    char out[kRouteTextRoom];
    QorNewCnvCmdLine(&record_, chosen_unit_, route.c_str(), out);
    route_text_ = out;
    return chosen_;
  }
  return chosen_;
}

bool TaskSelectionDialog::tasks_changed() const {
  const int manager = record_.manager_index;
  const plclink::GlobalBlock* global = global_block();
  const bool window = global != nullptr && plclink::valid_manager(manager) &&
                      global->manager_windows[manager - 1] != 0;
  // Without a window the list has changed only if it had entries; otherwise a user count that now
  // differs from listed_ means a change, such as 3 listed and 4 now.
  if (!window) return listed_ != 0;
  return global->user_counts[manager - 1] != listed_;
}

// ---------------------------------------------------------------------------

EtherTaskDialog::EtherTaskDialog()
    : with_(command_string(kStrWith)), without_(command_string(kStrWithout)) {
  for (const int id : kColumnTitles) titles_.push_back(command_string(id));
  // One buffer is reused for each manager; the call returns how many entries it filled.
  std::vector<plclink::IpunitEntry> entries(plclink::kIpunitEntryCount);
  for (int manager = plclink::kManagerEtherFirst; manager <= plclink::kManagerLast; ++manager) {
    const int count = QorinterIpunitAreaGetData(manager, entries.data());
    for (int i = 0; i < count; ++i) {
      const plclink::IpunitEntry& e = entries[static_cast<std::size_t>(i)];
      rows_.push_back({task_name(e.task_number),
                       std::string(e.computer_address, strnlen(e.computer_address, sizeof e.computer_address)),
                       number_text(e.computer_port), number_text(e.computer_station),
                       std::string(e.unit_address, strnlen(e.unit_address, sizeof e.unit_address)),
                       number_text(e.unit_port), number_text(e.unit_station),
                       number_text(e.timeout),
                       e.header == kHeaderWithout ? without_ : with_});
    }
  }
}

bool EtherTaskDialog::accept(int row) {
  // An out-of-range row returns false and leaves result_ as it was.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  // Zeroing first lets strncpy with size - 1 always leave a terminator, so a longer address is
  // cut.
  result_ = {};
  result_.task_number = 0;
  std::strncpy(result_.computer_address, r[1].c_str(), sizeof result_.computer_address - 1);
  // The texts are read back with atoi, so a text that is no number gives 0.
  result_.computer_port = static_cast<std::uint16_t>(std::atoi(r[2].c_str()));
  result_.computer_station = static_cast<std::int16_t>(std::atoi(r[3].c_str()));
  std::strncpy(result_.unit_address, r[4].c_str(), sizeof result_.unit_address - 1);
  result_.unit_port = static_cast<std::uint16_t>(std::atoi(r[5].c_str()));
  result_.unit_station = static_cast<std::int16_t>(std::atoi(r[6].c_str()));
  result_.timeout = static_cast<std::uint16_t>(std::atoi(r[7].c_str()));
  // This reverses the constructor's mapping: the "without" text gives 2, and any other gives 1.
  result_.header = r[8] == without_ ? kHeaderWithout : kHeaderWith;
  return true;
}

// ---------------------------------------------------------------------------

OverwriteDialog::OverwriteDialog(const char* message) {
  // A null message leaves the text empty, and a longer one is cut at kMessageLimit characters.
  if (message != nullptr) message_ = std::string(message, strnlen(message, kMessageLimit));
}

std::string OverwriteDialog::title() const { return command_string(kStrOverwriteTitle); }

int OverwriteDialog::answer_of(int button) {
  switch (button) {
    case kButtonYes: return kYes;
    case kButtonAll: return kAll;
    case kButtonNo: return kNo;
    // Any button other than Yes, All or No counts as Cancel.
    default: return kCancel;
  }
}

COverwriteDlg::COverwriteDlg(WindowId parent, const char* message)
    : parent_(parent), dialog_(message) {}

int COverwriteDlg::DoModal() {
  // The command resources are held for as long as the question is shown.
  CommandResources resources;
  return dialog_ui().run_overwrite(parent_, dialog_);
}

}  // namespace plccmd

using namespace plccmd;

PLCCMD_API std::int32_t QorGetTaskLCdata(OpenRecord* open, std::int16_t* unit,
                                         std::int32_t* route_words) {
  // Null arguments return 0, the same as no choice, not an error code.
  if (open == nullptr || unit == nullptr || route_words == nullptr) return 0;
  CommandResources resources;
  resources.load(*open);
  TaskSelectionDialog dialog(*open);
  DialogUi& ui = dialog_ui();
  if (dialog.fill() == 0) {
    ui.message(kMessageTitle, command_string(kStrNoRunningTask));
    return 0;
  }
  // Both a 1 from the UI and a unit found by select are needed.
  if (ui.run_task_selection(dialog) != 1 || dialog.chosen_unit() == -1) return 0;
  *unit = dialog.chosen_unit();
  std::memcpy(route_words, dialog.route_words(), kRouteBytes);
  return 1;
}

PLCCMD_API std::int32_t QorGetTcpIpData(OpenRecord* open, plclink::IpunitEntry* result) {
  // The record may be null here; the resources are then not loaded from it.
  if (result == nullptr) return 0;
  CommandResources resources;
  if (open != nullptr) resources.load(*open);
  EtherTaskDialog dialog;
  DialogUi& ui = dialog_ui();
  if (dialog.rows().empty()) {
    ui.message(kMessageTitle, command_string(kStrNoRunningTask));
    return 0;
  }
  // Only a 1 from the UI copies the accepted row into the caller's entry.
  if (ui.run_ether_tasks(dialog) != 1) return 0;
  *result = dialog.result();
  return 1;
}
