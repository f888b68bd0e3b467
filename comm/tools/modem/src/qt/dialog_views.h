// The Qt views of the dialogs both modem programs show: the destination
// entry dialog 138 and the connection confirmation 144. Each runs modally
// over its model and ends when the model has an end code.
#pragma once

#include <QWidget>

#include "dialogs/connect_confirm_dialog.h"
#include "dialogs/destination_entry_dialog.h"
#include "texts/text_table.h"

namespace modem_qt {

void run_entry_dialog(modem::DestinationEntryDialog& model, const modem::TextTable& texts,
                      QWidget* parent);
void run_confirm_dialog(modem::ConnectConfirmDialog& model, const modem::TextTable& texts,
                        QWidget* parent);

}  // namespace modem_qt
