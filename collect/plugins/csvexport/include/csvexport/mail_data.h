// Mail definitions: the 100 numbered e-mail events and their file
// W_MAILDATA.PLC in the work folder. One shared module for every program
// that handles definitions (the mail settings editor, the main program's
// e-mail event and the CSV export).
//
// Texts are 8-bit, in the Japanese code page, exactly as the user typed
// them; nothing here converts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csvexport/export.h"

// Number of definitions the settings hold: element i is definition i + 1.
inline constexpr int kMailDefinitionCount = 100;
inline constexpr const char* kMailDataFileName = "W_MAILDATA.PLC";

// Trigger kinds a definition can have (device kinds of the device texts).
inline constexpr std::int16_t kMailTriggerRelay = 18;  // a relay M of the PLC
inline constexpr std::int16_t kMailTriggerEvent = 22;  // an event V

// Room of the fixed text fields of the file, in bytes; a text of exactly
// this length fills its field without a terminator.
inline constexpr std::size_t kMailSheetNameBytes = 40;
inline constexpr std::size_t kMailCellBytes = 7;
// A counted text of the file holds at most this many bytes.
inline constexpr std::size_t kMailCountedTextMax = 0xFFFF;

// Results of WriteMailDataFile.
inline constexpr int kWriteMailDataOk = 0;
inline constexpr int kWriteMailDataCannotCreate = -1;  // the file cannot be created
inline constexpr int kWriteMailDataWriteFailed = -2;   // a write failed; the old file stays
inline constexpr int kWriteMailDataDoesNotFit = -3;    // fewer than 100 definitions, or a
                                                       // text longer than its field

// Results of ReadMailDataFile.
inline constexpr int kReadMailDataOk = 0;
inline constexpr int kReadMailDataCannotOpen = -1;    // missing or unreadable
inline constexpr int kReadMailDataTruncated = -2;     // shorter than a count or offset says, a
                                                      // count above 100, or memory ran out
inline constexpr int kReadMailDataNotPlc = -3;        // does not begin with "PLC"
inline constexpr int kReadMailDataVersionText = -4;   // version text is not "2.8"
inline constexpr int kReadMailDataVersionWord = -5;   // version word above 0x0100

// One mail definition. Setters take their value by value, getters hand out
// a copy.
class CSVEXPORT_CXX_API CMailData {
 public:
  // The informing relay: node (station) 0 to 254, its device kind and its
  // number (word times 16 plus bit).
  struct RelayDevice {
    std::int16_t node = 1;
    std::int16_t kind = 1;
    std::int16_t number = 0;
    bool operator==(const RelayDevice&) const = default;
  };

  CMailData() = default;
  CMailData(const CMailData&) = default;
  CMailData& operator=(const CMailData&) = default;
  virtual ~CMailData();

  void SetNumber(std::int16_t number) { number_ = number; }
  std::int16_t GetNumber() const { return number_; }
  void SetExecute(bool on) { execute_ = on; }
  bool GetExecute() const { return execute_; }
  void SetComment(std::string text) { comment_ = std::move(text); }
  std::string GetComment() const { return comment_; }
  void SetTriggerKind(std::int16_t kind) { trigger_kind_ = kind; }
  std::int16_t GetTriggerKind() const { return trigger_kind_; }
  void SetTriggerNo(std::int16_t number) { trigger_no_ = number; }
  std::int16_t GetTriggerNo() const { return trigger_no_; }
  void SetSubject(std::string text) { subject_ = std::move(text); }
  std::string GetSubject() const { return subject_; }
  // Kind 0 To, 1 Cc, any other value Bcc.
  void SetAddress(int kind, std::string text);
  std::string GetAddress(int kind) const;
  void SetMessageText(std::string text) { message_text_ = std::move(text); }
  std::string GetMessageText() const { return message_text_; }
  void SetCellData(bool on) { cell_data_ = on; }
  bool GetCellData() const { return cell_data_; }
  void SetSheetName(std::string text) { sheet_name_ = std::move(text); }
  std::string GetSheetName() const { return sheet_name_; }
  // Kind 0 the start cell, any other value the end cell.
  void SetCell(int kind, std::string text);
  std::string GetCell(int kind) const;
  void SetCellArea(std::string start, std::string end);
  // Kind 0 the attach-book flag, any other value the update-all-sheets flag.
  void SetAttachBook(int kind, bool on);
  bool GetAttachBook(int kind) const;
  // The attach-file flag and the attachment names (full paths separated
  // by ";") are set together.
  void SetAttachFile(bool on, std::string names);
  bool GetAttachFile() const { return attach_file_; }
  std::string GetAttachFileName() const { return attach_names_; }
  void SetCompress(bool on) { compress_ = on; }
  bool GetCompress() const { return compress_; }
  void SetInformRelay(bool on) { inform_relay_ = on; }
  bool GetInformRelay() const { return inform_relay_; }
  void SetRelayDevice(std::int16_t node, std::int16_t kind, std::int16_t number);
  RelayDevice GetRelayDevice() const { return relay_; }
  void SetInformEvent(bool on) { inform_event_ = on; }
  bool GetInformEvent() const { return inform_event_; }
  void SetEventNo(std::int16_t number) { event_no_ = number; }
  std::int16_t GetEventNo() const { return event_no_; }

  // True when every field equals the other's, texts byte for byte.
  bool IsSameData(const CMailData& other) const;

 private:
  std::int16_t number_ = -1;  // -1: not yet numbered
  bool execute_ = false;
  std::string comment_;
  std::int16_t trigger_kind_ = kMailTriggerRelay;
  std::int16_t trigger_no_ = 0;
  std::string subject_;
  std::string to_;
  std::string cc_;
  std::string bcc_;
  std::string message_text_;
  bool cell_data_ = false;
  std::string sheet_name_;
  std::string start_cell_;
  std::string end_cell_;
  bool attach_book_ = false;
  bool update_all_sheets_ = false;
  bool attach_file_ = false;
  std::string attach_names_;
  bool compress_ = false;
  bool inform_relay_ = true;
  RelayDevice relay_;
  bool inform_event_ = true;
  std::int16_t event_no_ = 0;
};

// A growable array of definitions held by value: growing fills with
// default definitions, GetAt hands out a copy, SetAt and SetAtGrow copy
// into place, Add appends. An index outside the array (SetAtGrow: a
// negative one) throws std::out_of_range.
class CSVEXPORT_CXX_API CMailDataArray {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  CMailData GetAt(int index) const;
  void SetAt(int index, const CMailData& data);
  void SetAtGrow(int index, const CMailData& data);
  int Add(const CMailData& data);  // the new element's index

 private:
  std::vector<CMailData> items_;
};

// Writes W_MAILDATA.PLC in `folder` from the first 100 elements of `array`
// and the execute-e-mail flag. Everything is checked before anything is
// written, and the file is replaced whole: a failure leaves the old file
// as it was. Results: kWriteMailData*.
CSVEXPORT_CXX_API int WriteMailDataFile(std::string_view folder, bool execute_mail,
                                        const CMailDataArray& array);

// Reads W_MAILDATA.PLC of `folder`, appending definition i + 1 as the next
// element of `array`, and sets the execute-e-mail flag (on only when the
// file holds 1). On kReadMailDataVersionText `version` holds the version
// text found. Every count and offset is checked against the file, and a
// count above the 100 definitions is refused; the definitions read before a
// failure stay appended. Results: kReadMailData*; neither call throws.
CSVEXPORT_CXX_API int ReadMailDataFile(std::string_view folder, bool& execute_mail,
                                       CMailDataArray& array, std::string& version);
