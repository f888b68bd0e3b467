/*
 * Implements CMailData's accessors, several of which pick a field by a small kind number, and
 * CMailDataArray, a vector of definitions addressed by int index. A negative or past-the-end index
 * throws std::out_of_range; only SetAtGrow and Add lengthen the array.
 */
#include <stdexcept>

#include "csvexport/mail_data.h"

CMailData::~CMailData() = default;

// Kind 0 is to_ and 1 is cc_; any other value, negative ones included, is bcc_. GetAddress follows
// the same rule.
void CMailData::SetAddress(int kind, std::string text) {
  (kind == 0 ? to_ : kind == 1 ? cc_ : bcc_) = std::move(text);
}

std::string CMailData::GetAddress(int kind) const {
  return kind == 0 ? to_ : kind == 1 ? cc_ : bcc_;
}

// 0 selects the start cell, and any other value the end cell; GetCell follows the same rule.
void CMailData::SetCell(int kind, std::string text) {
  (kind == 0 ? start_cell_ : end_cell_) = std::move(text);
}

std::string CMailData::GetCell(int kind) const { return kind == 0 ? start_cell_ : end_cell_; }

void CMailData::SetCellArea(std::string start, std::string end) {
  start_cell_ = std::move(start);
  end_cell_ = std::move(end);
}

// 0 selects attach_book_, and any other value update_all_sheets_; GetAttachBook follows the same
// rule.
void CMailData::SetAttachBook(int kind, bool on) {
  (kind == 0 ? attach_book_ : update_all_sheets_) = on;
}

bool CMailData::GetAttachBook(int kind) const {
  return kind == 0 ? attach_book_ : update_all_sheets_;
}

void CMailData::SetAttachFile(bool on, std::string names) {
  attach_file_ = on;
  attach_names_ = std::move(names);
}

void CMailData::SetRelayDevice(std::int16_t node, std::int16_t kind, std::int16_t number) {
  relay_ = RelayDevice{node, kind, number};
}

// number_ is compared as well, so two definitions with equal contents but different numbers are
// not the same.
bool CMailData::IsSameData(const CMailData& o) const {
  return number_ == o.number_ && execute_ == o.execute_ && comment_ == o.comment_ &&
         trigger_kind_ == o.trigger_kind_ && trigger_no_ == o.trigger_no_ &&
         subject_ == o.subject_ && to_ == o.to_ && cc_ == o.cc_ && bcc_ == o.bcc_ &&
         message_text_ == o.message_text_ && cell_data_ == o.cell_data_ &&
         sheet_name_ == o.sheet_name_ && start_cell_ == o.start_cell_ &&
         end_cell_ == o.end_cell_ && attach_book_ == o.attach_book_ &&
         update_all_sheets_ == o.update_all_sheets_ && attach_file_ == o.attach_file_ &&
         attach_names_ == o.attach_names_ && compress_ == o.compress_ &&
         inform_relay_ == o.inform_relay_ && relay_ == o.relay_ &&
         inform_event_ == o.inform_event_ && event_no_ == o.event_no_;
}

CMailData CMailDataArray::GetAt(int index) const {
  if (index < 0) throw std::out_of_range("mail definition index");
  // at checks the upper bound, so an index past the end throws too.
  return items_.at(static_cast<std::size_t>(index));
}

void CMailDataArray::SetAt(int index, const CMailData& data) {
  if (index < 0) throw std::out_of_range("mail definition index");
  items_.at(static_cast<std::size_t>(index)) = data;
}

void CMailDataArray::SetAtGrow(int index, const CMailData& data) {
  if (index < 0) throw std::out_of_range("mail definition index");
  const auto at = static_cast<std::size_t>(index);
  // Grows with default-constructed definitions. For example, index 5 on a 2-element array gives 6
  // elements, with indexes 2 to 4 left as defaults.
  if (at >= items_.size()) items_.resize(at + 1);
  items_[at] = data;
}

int CMailDataArray::Add(const CMailData& data) {
  items_.push_back(data);
  // The index of the element just added.
  return static_cast<int>(items_.size()) - 1;
}
