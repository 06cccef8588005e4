#include "app/core/commands.h"

#include "convert/conversion.h"

namespace quorvel {

namespace {

// The text after the last "/", the whole path when there is none.
std::string BareFileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void TForm1Commands::ShowSummary(TFiff& fiff) {
  Window.ClearLog();
  fiff.MakeSummary();
  for (const std::string& line : fiff.FLines) Window.AddLogLine(line);
}

void TForm1Commands::ConvertToMat(TFiff& fiff) {
  quorvel::ConvertToMat(fiff, Form2, Window.MaxSizeCaption(), Window);
}

void TForm1Commands::ConvertFiles() {
  TOpenDialogState& dialog = Window.OpenDialog();
  dialog.Filter = {{"FIFF files (*.fif)", "*.fif"}, {"bdip files (*.bdip)", "*.bdip"}};
  if (Window.DeveloperMode()) dialog.Filter.push_back({"BESA montage file (*.mtg)", "*.mtg"});
  dialog.Options = TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist;
  if (!Window.ExecuteOpenDialog()) {
    dialog.FileName.clear();
    dialog.Options = TOpenDialogState::ofFileMustExist;
    return;
  }
  for (std::string& entry : dialog.Files) {
    TFiff fiff;
    if (fiff.LoadFile(entry)) {
      ShowSummary(fiff);
      ConvertToMat(fiff);
    } else {
      entry.clear();
    }
  }
  Window.AddLogLine("");
  Window.AddLogLine("<<<<<< converted fiff >>>>>>");
  dialog.Options = TOpenDialogState::ofFileMustExist;
  for (const std::string& entry : dialog.Files) {
    if (!entry.empty()) Window.AddLogLine(BareFileName(entry));
  }
}

}  // namespace quorvel
