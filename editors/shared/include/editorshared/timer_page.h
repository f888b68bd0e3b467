// The input page of a timer (weekly, interval) without its widgets: the
// timer's own fields, then the output every timer has: a station, a bit
// device and its number, an output form and a comment. "V" drives a level
// on the spreadsheet side, so choosing it makes the output form level and
// locks it and the station. The editor supplies its entry (a record with
// station, kind, number, output_form and comment, and the device text
// "R10F" of the line) and the fields of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editorshared/byte_text.h"
#include "editorshared/device_items.h"
#include "editorshared/device_texts.h"
#include "editorshared/input_page.h"

namespace editorshared {

// The output's controls' values, in the code page. A list box's item past
// its fixed items stands for a stored value none of them is (kept until
// another is chosen).
struct TimerFields {
  bool event = false;         // chkEvent
  int station = 0;            // cmbLocal
  int device = -1;            // cmbDevice
  std::string device_number;  // txtDevice
  int form = 0;               // cmbEvent
  std::string comment;        // txtDetail
};

class TimerPageModel : public InputPageModel {
 public:
  // The device chosen.
  void choose_device(int item);
  bool station_and_form_enabled() const;

  // The items of the list boxes (code page); an extra item is marked.
  std::vector<std::string> station_items() const;
  std::vector<std::string> device_items() const;
  std::vector<std::string> form_items() const;

  // The editor's fields.
  virtual TimerFields& output_fields() = 0;
  virtual const TimerFields& output_fields() const = 0;

 protected:
  // `forms` (the output forms' names) outlive the page; `out_of_range` is
  // the index of the editor's exclamation for a wrong device.
  TimerPageModel(ListModel& list, std::size_t item, std::vector<std::string> devices,
                 const std::vector<std::string>& forms, std::size_t comment_bytes,
                 std::size_t out_of_range);

  // The output's fields from a stored record's values; the station and the
  // form given are the kept ones an extra item stands for.
  void show_output(std::int16_t station, std::int16_t kind, const std::string& device_text,
                   std::int16_t form, std::string_view comment);
  // The output's fields into values to store; the kept ones stay where an
  // extra item is chosen.
  std::int16_t taken_station() const;
  std::string taken_device_text();
  std::int16_t taken_form() const;
  std::string taken_comment() const;
  // The device and its number: kPageValid with its kind and number, or
  // kPageInvalid after the red message and the focus on txtDevice.
  int check_device(std::int16_t& kind, std::int16_t& number);

  std::size_t comment_bytes() const { return comment_bytes_; }
  std::size_t out_of_range() const { return out_of_range_; }

 private:
  DeviceItems devices_;
  const std::vector<std::string>& forms_;
  std::size_t comment_bytes_;
  std::size_t out_of_range_;
  std::int16_t kept_station_ = 0;
  std::int16_t kept_form_ = 0;
};

// A timer's page over its entry; `Fields` derives from TimerFields.
template <typename Entry, typename Fields>
class TimerPage : public TimerPageModel {
 public:
  Fields fields;

  const Entry& shown() const { return shown_; }
  // The entry as the page was shown.
  const Entry& kept() const { return kept_; }
  TimerFields& output_fields() final { return fields; }
  const TimerFields& output_fields() const final { return fields; }

 protected:
  TimerPage(ListModel& list, std::size_t item, std::vector<std::string> devices,
            const std::vector<std::string>& forms, std::size_t comment_bytes,
            std::size_t out_of_range)
      : TimerPageModel(list, item, std::move(devices), forms, comment_bytes, out_of_range) {}

  // The entry of a line.
  virtual Entry entry_of(std::string_view line, bool selected) const = 0;
  // The timer's own fields (chkEvent among them) from the entry, and back.
  virtual void show_timer(const Entry& entry) = 0;
  virtual void take_timer(Entry& entry) = 0;
  // The timer's own part differs from the kept one.
  virtual bool timer_changed(const Entry& shown, const Entry& kept) const = 0;
  // The timer's own check, before the device's.
  virtual int check_timer(Entry& /*entry*/) { return kPageValid; }

  void show_record(std::size_t line) final {
    shown_ = entry_of(list().line_text(line), list().selected(line));
    kept_ = shown_;
    show_entry();
  }
  void take_page() final {
    take_timer(shown_);
    auto& r = shown_.record;
    r.station = taken_station();
    shown_.device_text = taken_device_text();
    r.output_form = taken_form();
    const std::string comment = taken_comment();
    std::memcpy(r.comment, comment.data(), comment_bytes());
  }
  bool page_changed() const final {
    const auto& a = shown_.record;
    const auto& b = kept_.record;
    return timer_changed(shown_, kept_) || a.station != b.station ||
           shown_.device_text != kept_.device_text || a.output_form != b.output_form ||
           std::memcmp(a.comment, b.comment, sizeof a.comment) != 0;
  }
  int check_page() final {
    const int own = check_timer(shown_);
    if (own != kPageValid) return own;
    return check_device(shown_.record.kind, shown_.record.number);
  }
  std::string page_record() const final { return record_bytes(shown_.record); }
  void drop_page() final {
    shown_ = kept_;
    show_entry();
  }
  std::string& station_text() final { return unused_station_; }

 private:
  void show_entry() {
    const auto& r = shown_.record;
    show_timer(shown_);
    show_output(r.station, r.kind, shown_.device_text, r.output_form,
                cut_at_nul(std::string_view(r.comment, comment_bytes())));
  }

  Entry shown_;
  Entry kept_;
  std::string unused_station_;
};

}  // namespace editorshared
