// The fixture writer: a work folder, a program folder and the location INI
// with every settings file the main program reads, holding a small demo a
// person can follow on the bundled simulator:
//   - station 1 selected; the main task and the alarm task on a COM port;
//   - sheet DEMO_Sheet1: DT0 through formula 1 (X*10/4), DT1 as word
//     message 1, contact R20, event V10 and the state of station 1, the
//     last three shown with bit text 1;
//   - interval timer 1 pulses R20 every 10 seconds;
//   - event V10 runs file process 1, which adds the date, the time, DT0
//     and DT1 as a row to DEMO.1 (user file 1) and switches V10 off;
//   - relay row 1 of set 0: WR10 of station 1 as M0 to M15;
//   - 100 mail definitions, none executed, and mail off; or, with mail on,
//     definition 1: event V20 mails the demo sheet's cell data to a
//     loopback address and answers with event V21, and maillinkDat.Ini
//     queues into the work folder for a loopback SMTP server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mkwork {

struct Layout {
  std::filesystem::path program_folder;  // W_vDevInfo.ini, TAVRO.DAT
  std::filesystem::path work_folder;
  int com_port = 1;                      // of the main and the alarm task
  bool mail = false;                     // the mail demo (definition 1, mail on)
  int smtp_port = 2525;                  // of the loopback SMTP server, with mail
};

// The mail demo's names.
// Events are numbered word x 16 + bit: V20 is event 32.
inline constexpr int kDemoMailTrigger = 2 * 16 + 0;  // V20 sends the mail
inline constexpr int kDemoMailInform = 2 * 16 + 1;   // V21 says it was queued
inline constexpr const char* kDemoMailTo = "demo@localhost";
inline constexpr const char* kDemoMailSubject = "TAVRO demo: V20 came on";
inline constexpr const char* kMailQueueFolder = "MailQueue";
inline constexpr const char* kMailLogFolder = "MailLog";

// Names the demo uses.
inline constexpr const char* kDemoSheet = "DEMO_Sheet1";
inline constexpr const char* kDemoUserFile = "DEMO";

// What a step did not manage; empty when it succeeded.
using Failure = std::string;

// The folder the data files W_vDevInfo.ini and TAVRO.DAT are shipped in
// (beside the programs).
std::filesystem::path shipped_data_folder();

// True when `work_folder` holds its settings file TAVRO.INI, in whatever
// case the readers would take it: a folder in use, whose settings the
// fixture writer keeps unless forced.
bool holds_settings(const std::filesystem::path& work_folder);

// W_TAVRO.INI in the common application-data folder: [TAVRO English]
// EXESTART and WORKFILE.
Failure write_location_ini(const Layout& layout);
// W_vDevInfo.ini and TAVRO.DAT as shipped, into the program folder (when it
// is not the shipped folder itself).
Failure write_program_folder(const Layout& layout);
// TAVRO.INI, every settings file, the sheet definitions, the texts of the
// formula compiler's errors (W_ECOMPL.MSG, shipped beside the programs)
// and the main program's tasks in the communication settings file
// (QorFileWrite);
// W_WRDCAL.PLC is compiled with the program folder's device information,
// so the location INI and the program folder come first.
Failure write_work_folder(const Layout& layout);
// All three, in that order.
Failure write_all(const Layout& layout);

// The files write_work_folder writes (besides the communication settings).
std::vector<std::string> work_folder_files();

}  // namespace mkwork
