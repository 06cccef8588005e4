/*
 * Turns the commands' dialog state into a Qt file dialog and copies the user's choice back, and
 * shows the plain message box. ExecuteFileDialog maps the option bits to a file mode, passes the
 * filter pairs through NameFilters, and starts in the folder of the last chosen file. Files and
 * FileName change only when the user accepts a non-empty selection.
 */
#include "app/gui/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace quorvel {

QStringList NameFilters(const TOpenDialogState& dialog) {
  // A description may already end in "(…)"; that part is dropped, so "FIFF files (*.fif)" with
  // pattern "*.fif;*.fiff" becomes "FIFF files (*.fif *.fiff)" rather than having two groups.
  static const QRegularExpression kTrailingPatterns(R"(\s*\([^()]*\)\s*$)");
  QStringList filters;
  for (const auto& [description, pattern] : dialog.Filter) {
    QString patterns = QString::fromStdString(pattern);
    // The commands separate patterns with semicolons, and Qt separates them with spaces.
    patterns.replace(';', ' ');
    if (patterns == "*.*") patterns = "*";
    // Qt reads the patterns from the parentheses at the end of the text.
    const QString text = QString::fromStdString(description).remove(kTrailingPatterns);
    filters << text + " (" + patterns + ")";
  }
  return filters;
}

bool ExecuteFileDialog(QWidget* parent, TOpenDialogState& dialog) {
  QFileDialog box(parent);
  box.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.Has(TOpenDialogState::ofFileMustExist)) {
    box.setFileMode(dialog.Has(TOpenDialogState::ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                      : QFileDialog::ExistingFile);
  } else {
    // AnyFile lets the user type a name that does not exist and returns one file, even when
    // ofAllowMultiSelect is set.
    box.setFileMode(QFileDialog::AnyFile);
  }
  if (!dialog.Filter.empty()) box.setNameFilters(NameFilters(dialog));
  if (!dialog.FileName.empty()) {
    // A relative FileName is resolved against the current directory before its folder is taken.
    box.setDirectory(QFileInfo(QString::fromStdString(dialog.FileName)).absolutePath());
  }
  if (box.exec() != QDialog::Accepted) return false;
  const QStringList chosen = box.selectedFiles();
  // An accepted dialog with nothing selected is treated like a cancel and leaves the state
  // untouched.
  if (chosen.isEmpty()) return false;
  dialog.Files.clear();
  // encodeName turns each path into the file system's local 8-bit encoding, the form the
  // std::string file code takes.
  for (const QString& file : chosen) dialog.Files.push_back(QFile::encodeName(file).toStdString());
  dialog.FileName = dialog.Files.front();
  return true;
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, "Quorvel", text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace quorvel
