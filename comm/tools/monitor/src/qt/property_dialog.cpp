/*
 * Builds the modeless property dialog from a record. Each field becomes a labelled, read-only line
 * edit, followed by an OK button that accepts. Object names carry the record's dialog number and
 * each control's number, so the parts can be found by those ids.
 */
#include "qt/property_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text.h"
#include "texts/monitor_texts.h"
#include "window_fit.h"

namespace commmonitor {

PropertyDialog::PropertyDialog(const PropertyRecord& record, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(record.dialog));
  setWindowTitle(QString::fromUtf8(kPropertyCaption.data(), kPropertyCaption.size()));
  plcresources::fit_caption(this);
  // The window holds it in a QPointer, which becomes null once the dialog deletes itself on close.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* form = new QFormLayout;
  for (const PropertyField& field : record.fields) {
    // Only the field text is converted from CP932; the label is read as UTF-8 as it stands.
    auto* box = new QLineEdit(QString::fromStdString(platform::cp932_to_utf8_lossy(field.text)));
    box->setObjectName(QString::number(field.control));
    box->setReadOnly(true);
    form->addRow(QString::fromStdString(field.label), box);
  }
  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName(QString::number(kControlOk));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace commmonitor
