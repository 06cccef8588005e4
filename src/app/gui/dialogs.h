#pragma once
// The open dialog and the message box as Qt shows them.
#include <QString>
#include <QStringList>

#include "app/core/window_services.h"

class QWidget;

namespace quorvel {

// The dialog's file-type list as Qt name filters: "description (pattern)".
// "*.*" means every file, as it does in the file-type lists of the commands.
QStringList NameFilters(const TOpenDialogState& dialog);

// Shows dialog modally: several files when it allows a multiple selection,
// existing files only when every file must exist. The read-only option has no
// counterpart here and stays in the state only. Fills Files and FileName and
// returns true, or returns false on cancel.
bool ExecuteFileDialog(QWidget* parent, TOpenDialogState& dialog);

// A modal message box with one OK button.
void ShowMessageBox(QWidget* parent, const QString& text);

}  // namespace quorvel
