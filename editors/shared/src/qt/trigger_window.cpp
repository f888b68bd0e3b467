/*
 * Holds two classes for trigger records. TriggerInWindow is a dialog on InputWindow that edits one
 * TriggerPage: its constructor builds, lays out and tab-links every control, show_fields copies
 * page_.fields into them with signals blocked, and show_states sets visibility and enabling from
 * the page. User edits return either straight into page_.fields or through act and a page method.
 * TriggerEditor loads a list window and, for a chosen line, builds a page over the list and runs
 * the dialog modally.
 */
#include "editorshared/qt/trigger_window.h"

#include <QEvent>
#include <QSignalBlocker>

#include "editorshared/qt/qt_text.h"

namespace editorshared {
namespace {

// Character limits handed to text_box for the station box and the three device-number boxes.
constexpr std::size_t kStationChars = 2;
constexpr std::size_t kDeviceChars = 4;
// Indexes into labels_, which keeps the order of the design array in the constructor.
constexpr int kStationLabel = 2;
constexpr int kDetailLabel = 7;
constexpr int kEventLabel = 8;
constexpr const char* kListed = "listed";  // the items a combo lists of its own

// A combo's items with their values; a value outside them is shown as an
// extra item at the end, marked by " *", until another is chosen.
void show_value(QComboBox* combo, int value, const QString& unlisted) {
  // Signals stay blocked while items are removed and the index is set.
  const QSignalBlocker blocker(combo);
  // Items past the kListed count are the extra item from an earlier call and are dropped first, so
  // at most one extra remains; a combo without the property reads 0 and would lose every item. If
  // the listed data values are 0 to 3 and value is 7, the combo ends with those four plus "7 *" at
  // index 4, which is selected.
  const int listed = combo->property(kListed).toInt();
  while (combo->count() > listed) combo->removeItem(combo->count() - 1);
  int index = combo->findData(value);
  if (index < 0) {
    combo->addItem(unlisted + " *", value);
    index = combo->count() - 1;
  }
  combo->setCurrentIndex(index);
}

}  // namespace

TriggerInWindow::TriggerInWindow(TriggerPage& page, const TriggerWindowTexts& texts,
                                 const QFont& font, QWidget* parent)
    : InputWindow(page, texts.name, font, parent), page_(page) {
  // Label texts in layout order; labels_ follows it, so index 2 is the station label, 7 the detail
  // label from texts and 8 the event label.
  const char* design[] = {"No.",  "処理",    "VOLKA No.",  "ﾄﾘｶﾞ",
                          "局番", "通知接点", "通知ｲﾍﾞﾝﾄ", texts.detail_label.c_str(),
                          "V",    "接点"};
  labels_ = label_array("Label", design);
  TriggerFields& f = page_.fields;
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.enabled = on; });

  station_ = text_box("txtNumber", BoxKind::station_number, kStationChars, f.station);
  picker_ = button("cmdDetail", caption_of("Button", "Browse", "参照(&W)"),
                   [this] { page_.pick_station(); });
  trigger_device_ = new QComboBox(this);
  trigger_device_->setObjectName("cmbDevice0");
  trigger_device_->addItems({"M", "V"});
  // activated fires only on a user's choice, so setting the index in show_fields never reaches
  // choose_trigger_device.
  connect(trigger_device_, &QComboBox::activated, this,
          [this](int index) { act([&] { page_.choose_trigger_device(index); }); });
  trigger_number_ = text_box("txtDevice0", BoxKind::device_number, kDeviceChars, f.trigger_number);
  // Installing the filter lets eventFilter see this box lose focus.
  trigger_number_->installEventFilter(this);

  contact_on_ = new QCheckBox(caption_of("EventFlag", "Caption1", "通知する"), this);
  contact_on_->setObjectName("chkTrigger0");
  connect(contact_on_, &QCheckBox::toggled, this,
          [this](bool on) { act([&] { page_.set_contact_on(on); }); });
  contact_station_ = new QComboBox(this);
  contact_station_->setObjectName("cmbLocal");
  // Each item carries its station number as data, which show_value matches with findData.
  for (int i = 0; i < kContactStationItems; ++i) contact_station_->addItem(QString::number(i), i);
  contact_station_->setProperty(kListed, kContactStationItems);
  connect(contact_station_, &QComboBox::activated, this, [this](int index) {
    // The value is read from the item's data rather than the index, so choosing the extra item
    // that show_value added keeps the stored number.
    if (index >= 0) page_.fields.contact_station = contact_station_->itemData(index).toInt();
  });
  contact_device_ = new QComboBox(this);
  contact_device_->setObjectName("cmbDevice1");
  for (const ContactDevice& d : page_.devices()) contact_device_->addItem(to_qt(d.name), d.kind);
  // Only the devices from the page count as listed; an extra item for an unknown kind sits after
  // them.
  contact_device_->setProperty(kListed, static_cast<int>(page_.devices().size()));
  connect(contact_device_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0)
      page_.fields.contact_kind =
          static_cast<std::int16_t>(contact_device_->itemData(index).toInt());
  });
  contact_number_ = text_box("txtDevice1", BoxKind::device_number, kDeviceChars, f.contact_number);

  event_on_ = new QCheckBox(caption_of("EventFlag", "Caption2", "通知する"), this);
  event_on_->setObjectName("chkTrigger1");
  connect(event_on_, &QCheckBox::toggled, this,
          [this](bool on) { act([&] { page_.set_event_on(on); }); });
  event_number_ = text_box("txtDevice2", BoxKind::device_number, kDeviceChars, f.event_number);
  detail_ = text_box("txtDetail", BoxKind::free_text, texts.detail_chars, f.detail);

  for (QLineEdit* box : {trigger_number_, contact_number_, event_number_})
    box->setAlignment(Qt::AlignRight);
  const QFontMetrics metrics(font);
  for (QLineEdit* box : {trigger_number_, contact_number_, event_number_})
    box->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  station_->setFixedWidth(metrics.horizontalAdvance(QString(4, QLatin1Char('M'))));
  detail_->setMinimumWidth(
      metrics.horizontalAdvance(QString(static_cast<int>(texts.detail_chars / 2 + 4), QChar(0x30A2))));

  const std::vector<QLabel*>& l = labels_;
  fields_->addWidget(l[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(l[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(l[kStationLabel], 2, 0);
  fields_->addLayout(row({station_, picker_}), 2, 1);
  fields_->addWidget(l[3], 3, 0);
  fields_->addLayout(row({trigger_device_, trigger_number_}), 3, 1);
  // Grid rows do not follow label order: row 4 uses l[5] as its label and places l[4] and l[9]
  // inside the row between the contact controls.
  fields_->addWidget(l[5], 4, 0);
  fields_->addLayout(row({contact_on_, l[4], contact_station_, l[9], contact_device_,
                          contact_number_}),
                     4, 1);
  fields_->addWidget(l[6], 5, 0);
  fields_->addLayout(row({event_on_, l[kEventLabel], event_number_}), 5, 1);
  fields_->addWidget(l[kDetailLabel], 6, 0);
  fields_->addWidget(detail_, 6, 1);
  fields_->setColumnStretch(1, 1);

  // Tab order runs from event_ down the layout to detail_; number_ is not linked into it here.
  setTabOrder(event_, station_);
  setTabOrder(station_, picker_);
  setTabOrder(picker_, trigger_device_);
  setTabOrder(trigger_device_, trigger_number_);
  setTabOrder(trigger_number_, contact_on_);
  setTabOrder(contact_on_, contact_station_);
  setTabOrder(contact_station_, contact_device_);
  setTabOrder(contact_device_, contact_number_);
  setTabOrder(contact_number_, event_on_);
  setTabOrder(event_on_, event_number_);
  setTabOrder(event_number_, detail_);
}

bool TriggerInWindow::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the trigger-number box calls trigger_number_left inside act, skipped while
  // page_.busy() is true; the event is always passed on to InputWindow::eventFilter.
  if (watched == trigger_number_ && event->type() == QEvent::FocusOut && !page_.busy())
    act([this] { page_.trigger_number_left(); });
  return InputWindow::eventFilter(watched, event);
}

void TriggerInWindow::show_fields() {
  const TriggerFields& f = page_.fields;
  // Blocking each box keeps toggled from calling set_contact_on or set_event_on, or rewriting
  // enabled, while the stored values are shown.
  for (const auto& [box, on] : {std::pair{event_, f.enabled}, std::pair{contact_on_, f.contact_on},
                                std::pair{event_on_, f.event_on}}) {
    const QSignalBlocker blocker(box);
    box->setChecked(on);
  }
  {
    const QSignalBlocker blocker(trigger_device_);
    trigger_device_->setCurrentIndex(f.trigger_device);
  }
  show_value(contact_station_, f.contact_station, QString::number(f.contact_station));
  // An unknown contact kind is shown with the page's text for an unlisted device, followed by "
  // *".
  show_value(contact_device_, f.contact_kind, to_qt(page_.unlisted_contact_device()));
  set_box_text(station_, f.station);
  set_box_text(trigger_number_, f.trigger_number);
  set_box_text(contact_number_, f.contact_number);
  set_box_text(event_number_, f.event_number);
  set_box_text(detail_, f.detail);
}

void TriggerInWindow::show_states() {
  const TriggerFields& f = page_.fields;
  // The station label, box and picker are shown or hidden together, and the box and picker share
  // one enable state.
  const bool shown = page_.station_shown();
  labels_[kStationLabel]->setVisible(shown);
  station_->setVisible(shown);
  picker_->setVisible(shown);
  station_->setEnabled(page_.station_enabled());
  picker_->setEnabled(page_.station_enabled());
  contact_on_->setEnabled(!page_.contact_switch_locked());
  // The contact station, device and number follow the stored contact_on flag, while contact_on_
  // itself is locked by contact_switch_locked.
  contact_station_->setEnabled(f.contact_on);
  contact_device_->setEnabled(f.contact_on);
  contact_number_->setEnabled(f.contact_on);
  event_number_->setEnabled(f.event_on);
  labels_[kEventLabel]->setEnabled(f.event_on);
}

}  // namespace editorshared

namespace editorshared {

// window_ is made in the body, after list_ and texts_ exist, because ListWindow takes both; its
// callback opens a page for the chosen line.
TriggerEditor::TriggerEditor(EditorSession& session, const TriggerCodec& codec, ListSetup setup,
                             TriggerEditorTexts texts, FileGuard* guard)
    : codec_(codec), texts_(std::move(texts)), list_(codec, std::move(setup), session, guard) {
  window_ = std::make_unique<ListWindow>(list_, texts_.list,
                                         [this](std::size_t line) { open_page(line); });
}

TriggerEditor::~TriggerEditor() = default;

bool TriggerEditor::open() {
  // Fails only when the list cannot load; missing device info still opens the window, with a red
  // status set by devices_known.
  if (!window_->load()) return false;
  devices_ = contact_devices(texts_.device_section);
  devices_known();
  window_->show();
  return true;
}

bool TriggerEditor::devices_known() {
  if (!devices_.empty()) return true;
  // An empty device list leaves a red status line and returns false.
  list_.show_status(list_.text(Table::exclamation, texts_.no_device_info), StatusColour::red);
  return false;
}

void TriggerEditor::open_page(std::size_t line) {
  // Each open checks the devices again, so no line is edited without them; the page and its dialog
  // live only for the modal exec.
  if (!devices_known()) return;
  TriggerPage page(list_, line, codec_, devices_);
  TriggerInWindow input(page, texts_.page, window_->editor_font(), window_.get());
  // load fills the dialog from the page before exec shows it.
  input.load();
  input.exec();
}

}  // namespace editorshared
