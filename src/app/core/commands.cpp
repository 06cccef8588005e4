#include "app/core/commands.h"

#include "convert/conversion.h"
#include "formats/montage.h"

namespace quorvel {

namespace {

// The text after the last "/", the whole path when there is none.
std::string BareFileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}


}  // namespace

std::string ExtensionText(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot);
}

void TForm1Commands::ShowSummary(TFiff& fiff) {
  Window.ClearLog();
  fiff.MakeSummary();
  for (const std::string& line : fiff.FLines) Window.AddLogLine(line);
}

void TForm1Commands::ConvertToMat(TFiff& fiff) {
  quorvel::ConvertToMat(fiff, Form2, Window.MaxSizeCaption(), Window);
}

bool TForm1Commands::ConvertEntry(const std::string& path) {
  const std::string extension = ExtensionText(path);
  if (extension.starts_with(".bdi")) {
    TBdip bdip;
    bdip.Stream.LoadFromFile(path);
    if (!bdip.IsValid()) return false;
    ConvertBdip(bdip, path);
  } else if (extension.starts_with(".mtg")) {
    // A refused montage file stays in the closing list.
    Tmtg montage;
    if (montage.LoadMontage(path)) Window.ShowMessage(montage.FileName());
  } else if (extension.starts_with(".mesh")) {
    // The mesh command asks for its file itself.
    ConvertMesh();
  } else {
    TFiff fiff;
    if (!fiff.LoadFile(path)) return false;
    ShowSummary(fiff);
    ConvertToMat(fiff);
  }
  return true;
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
  for (size_t i = 0; i < dialog.Files.size(); ++i) {
    // A copy: the handlers run whole commands, which may touch the dialog.
    const std::string path = dialog.Files[i];
    if (!ConvertEntry(path)) dialog.Files[i].clear();
  }
  Window.AddLogLine("");
  Window.AddLogLine("<<<<<< converted fiff >>>>>>");
  dialog.Options = TOpenDialogState::ofFileMustExist;
  for (const std::string& entry : dialog.Files) {
    if (!entry.empty()) Window.AddLogLine(BareFileName(entry));
  }
}

}  // namespace quorvel
