// The input window of a settings editor without its widgets: one record a
// page, the shown record against the one kept when the page was shown,
// previous and next page, the close with its question, the station
// picker. The editor supplies the fields: how a record fills them, how
// they make a record, what counts as a change and what is checked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "editorshared/form_model.h"
#include "editorshared/list_model.h"

namespace editorshared {

// The page check's results.
inline constexpr int kPageValid = 0;
inline constexpr int kPageInvalid = -1;
inline constexpr int kPageCheckFailed = -100;

class InputPageModel : public FormModel {
 public:
  InputPageModel(ListModel& list, std::size_t item);

  // The window's load: the record of the item on the page, kept as shown.
  void load();
  // Store the page and show the previous or the next record; an invalid
  // changed page stays with its red message.
  void page_up();
  void page_down();
  // The window's close: true when it closes. A changed valid page goes to
  // its line; a changed invalid one asks whether to drop the changes.
  // Closing hands the change flag back to the list.
  bool close() override;
  // The station picker (netsetup): a result above 0 becomes the station.
  void pick_station();
  void help();

  std::size_t item() const { return item_; }
  std::size_t item_count() const { return list_.editable_count(); }
  bool change_mode() const { return change_mode_; }
  int network_type() const { return list_.network_type(); }
  bool station_shown() const { return network_type() == kVolkaNetworkType; }

  ListModel& list() { return list_; }

 protected:
  // Fields from line `line`; the shown and the kept record become it.
  virtual void show_record(std::size_t line) = 0;
  // The fields into the shown record.
  virtual void take_page() = 0;
  // The shown record differs from the kept one.
  virtual bool page_changed() const = 0;
  // kPageValid, or kPageInvalid after show_status and request_focus.
  virtual int check_page() = 0;
  // The shown record in file layout.
  virtual std::string page_record() const = 0;
  // The shown record goes back to the kept one.
  virtual void drop_page() = 0;
  // The station box's text, for the picker.
  virtual std::string& station_text() = 0;
  // What is checked whether or not the page changed, before a page turn
  // and before the close: kPageValid, or kPageInvalid after show_status
  // and request_focus (a close then asks whether to drop the page).
  virtual int check_before_leaving() { return kPageValid; }

  const MessageIndexes& indexes() const { return list_.setup().texts; }

 private:
  // Page up (-1) or down (+1).
  void turn_page(int step);
  // Takes the page: its check result when changed (also sets the change
  // flag), kPageValid when unchanged.
  int take_and_check();
  // The discard question of a refused page: true (Yes) drops the page;
  // No runs `check_again` and keeps the window.
  bool drop_page_asked(const std::function<void()>& check_again);
  ListModel& list_;
  std::size_t item_;
  bool change_mode_;
};

}  // namespace editorshared
