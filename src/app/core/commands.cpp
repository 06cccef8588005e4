#include "app/core/commands.h"

#include <filesystem>
#include <system_error>

#include "app/core/stale_outputs.h"
#include "convert/conversion.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// What the open dialog offers after a cancel, and after the MAT inspector.
const std::vector<std::pair<std::string, std::string>> kAllFiles = {{"all files (*.*)", "*.*"}};

// The log lines about one handled file that the running part has not
// written: why it could not be used, and which outputs of an earlier run lie
// beside the new ones.
std::vector<std::string> FileNotes(const std::string& path, TFileKind kind, const TOutcome& outcome) {
  std::vector<std::string> notes;
  if (!outcome.Done) notes.push_back(NotDoneLine(FileNameOf(path), ConvertNotDone(kind), outcome.Reason));
  if (!outcome.Stale.empty()) {
    std::vector<std::string> stale;
    for (const std::string& file : outcome.Stale) stale.push_back(FileNameOf(file));
    notes.push_back(WarningLine(StaleOutputsWarning(FileNameOf(path), stale)));
  }
  return notes;
}

}  // namespace

void TForm1Commands::ConvertToMat(TFiff& fiff) {
  quorvel::ConvertToMat(fiff, Form2, Window.MaxSizeCaption(), Window);
}

bool TForm1Commands::OpenMesh(std::string& path) {
  TOpenDialogState dialog;
  dialog.Filter = {{"mesh files (*.mesh)", "*.mesh"}};
  if (!Window.ExecutePrivateDialog(dialog)) return false;
  path = dialog.FileName;
  return true;
}

TOutcome TForm1Commands::ConvertPickedMesh(std::string& path) {
  if (!OpenMesh(path)) return TOutcome::Completed();
  return Files.ConvertMesh(path);
}

void TForm1Commands::ConvertMesh() {
  std::string path;
  const TOutcome outcome = ConvertPickedMesh(path);
  for (const std::string& note : FileNotes(path, TFileKind::Mesh, outcome)) Window.AddLogLine(note);
}

void TForm1Commands::ConvertFromDisk() {
  TOpenDialogState& dialog = Window.OpenDialog();
  dialog.Filter = {{"Fiff files (*.fif)", "*.fif"}};
  if (!Window.ExecuteOpenDialog()) return;
  const std::string path = dialog.FileName;
  const TOutcome outcome = Files.ConvertFromDisk(path, Window.MaxSizeCaption());
  // A file that cannot be used is named with the reason, not passed over.
  for (const std::string& note : FileNotes(path, TFileKind::Fiff, outcome)) Window.AddLogLine(note);
}

TOutcome TForm1Commands::ConvertEntry(std::string& path) {
  if (KindOf(path) == TFileKind::Mesh) {
    // The mesh command asks for its file itself; the entry is not passed on.
    return ConvertPickedMesh(path);
  }
  return Files.ConvertFile(path, Window.MaxSizeCaption());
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
  // The lines about files that could not be used, and the warnings: a FIFF
  // file's summary clears the log, so they are written again after it and
  // all of them stay to the end.
  std::vector<std::string> notes;
  for (size_t i = 0; i < dialog.Files.size(); ++i) {
    // A copy: the handlers run whole commands, which may touch the dialog.
    std::string path = dialog.Files[i];
    const TFileKind kind = KindOf(path);
    Log.Cleared = false;
    const TOutcome outcome = ConvertEntry(path);
    if (Log.Cleared) {
      for (const std::string& note : notes) Window.AddLogLine(note);
    }
    // The running part has written the file's own warnings.
    for (const std::string& warning : outcome.Warnings) notes.push_back(WarningLine(warning));
    for (const std::string& note : FileNotes(path, kind, outcome)) {
      Window.AddLogLine(note);
      notes.push_back(note);
    }
    // A refused montage file stays in the closing list.
    if (!outcome.Done && kind != TFileKind::Montage) dialog.Files[i].clear();
  }
  Window.AddLogLine("");
  Window.AddLogLine("<<<<<< converted fiff >>>>>>");
  dialog.Options = TOpenDialogState::ofFileMustExist;
  for (const std::string& entry : dialog.Files) {
    if (!entry.empty()) Window.AddLogLine(FileNameOf(entry));
  }
}

void TForm1Commands::BitBtn1MouseDown(bool rightHeld, bool shiftHeld) {
  if (!Window.DeveloperMode()) {
    InspectFile(TInspectMode::Summary);
    return;
  }
  if (rightHeld && shiftHeld) {
    InspectMat();
    return;
  }
  // Input files are always opened read-only, so there is no open mode to set.
  InspectFile(rightHeld ? TInspectMode::TagList : TInspectMode::Summary);
}

void TForm1Commands::InspectFile(TInspectMode mode) {
  TOpenDialogState& dialog = Window.OpenDialog();
  dialog.Options = TOpenDialogState::ofReadOnly | TOpenDialogState::ofFileMustExist;
  dialog.Filter = {{"FIFF files (*.fif)", "*.fif"}, {"bdip files (*.bdip)", "*.bdip"}};
  if (!Window.ExecuteOpenDialog()) {
    dialog.Filter = kAllFiles;
    return;
  }
  const std::string path = dialog.FileName;
  if (KindOf(path) == TFileKind::Dipole) {
    // A dipole file that fails its check shows nothing.
    Files.ListDipoles(path);
    return;
  }
  const TOutcome outcome = mode == TInspectMode::TagList ? Files.ListTags(path) : Files.SummarizeFiff(path);
  if (!outcome.Done) Window.AddLogLine("This is not FIFF file");
}

void TForm1Commands::InspectMat() {
  TOpenDialogState& dialog = Window.OpenDialog();
  // The options stay as the previous command left them.
  dialog.Filter = {{"Mat files (*.mat)", "*.mat"}};
  if (!Window.ExecuteOpenDialog()) {
    dialog.Filter = kAllFiles;
    return;
  }
  Files.InspectMat(dialog.FileName);
  dialog.Filter = kAllFiles;
}

void TForm1Commands::BitBtn5MouseDown() {
  const std::string path = Window.OpenDialog().FileName;
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return;
  // A file that is not FIFF (a dipole or mesh file, say) gives nothing, not even a message.
  Files.SaveImages(path);
}

}  // namespace quorvel
