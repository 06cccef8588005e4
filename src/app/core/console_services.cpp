/*
 * Stands in for the window's services on the command line: log lines go to the output stream, the
 * progress caption is drawn on one erasable error-stream line, and dialogs take their picks from
 * queued file lists instead of asking. Each log line erases a shown caption first and is flushed
 * at once.
 */
#include "app/core/console_services.h"

#include "app/core/form1_rules.h"

namespace quorvel {

TConsoleServices::TConsoleServices(std::ostream& out, std::ostream& err, bool progressOnTerminal)
    : FOut(out), FErr(err), FProgress(progressOnTerminal) {}

void TConsoleServices::AddLogLine(const std::string& line) {
  if (FProgressShown) {
    FErr << "\r\033[K" << std::flush;
    FProgressShown = false;
  }
  FOut << line << '\n' << std::flush;
}

// The window's log is cleared before each summary; a terminal keeps its lines.
void TConsoleServices::ClearLog() {}

bool TConsoleServices::ExecuteOpenDialog() {
  // The whole selection is handed to the dialog state at once; a second call returns false until
  // Selection is filled again.
  if (Selection.empty()) return false;
  FDialog.Files = Selection;
  FDialog.FileName = Selection.front();
  Selection.clear();
  return true;
}

bool TConsoleServices::ExecutePrivateDialog(TOpenDialogState& dialog) {
  // Each private dialog takes one file from the front, so queued files go to dialogs in call
  // order; an empty queue acts as a cancel.
  if (PrivateSelection.empty()) return false;
  dialog.Files = {PrivateSelection.front()};
  dialog.FileName = PrivateSelection.front();
  PrivateSelection.pop_front();
  return true;
}

void TConsoleServices::ShowMessage(const std::string& text) { AddLogLine(text); }

bool TConsoleServices::DeveloperMode() { return DeveloperMarkerExists(MarkerPath); }

void TConsoleServices::SetCaption(const std::string& caption) {
  // Setting the main caption back counts as the end of progress: a shown line is erased, not
  // drawn.
  const bool restoring = caption == kForm1Caption;
  FCaption = caption;
  // The caption is stored even off a terminal, so GetCaption still returns it.
  if (!FProgress) return;
  if (restoring) {
    if (FProgressShown) FErr << "\r\033[K" << std::flush;
    FProgressShown = false;
    return;
  }
  FErr << "\r" << caption << "\033[K" << std::flush;
  FProgressShown = true;
}

}  // namespace quorvel
