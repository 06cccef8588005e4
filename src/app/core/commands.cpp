#include "app/core/commands.h"

#include <filesystem>
#include <system_error>

#include "app/core/batch.h"
#include "convert/stale_outputs.h"
#include "platform/format.h"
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
  if (!outcome.Done) notes.push_back(NotDoneLine(ShownPath(FileNameOf(path)), ConvertNotDone(kind), outcome.Reason));
  if (!outcome.Stale.empty()) {
    std::vector<std::string> stale;
    for (const std::string& file : outcome.Stale) stale.push_back(FileNameOf(file));
    notes.push_back(WarningLine(StaleOutputsWarning(FileNameOf(path), stale)));
  }
  return notes;
}

// The lines that say where a file's outputs went.
void NameOutputs(TWindowServices& window, const std::string& path, const TOutcome& outcome) {
  for (const std::string& output : outcome.Outputs) window.AddLogLine(WroteLine(ShownPath(FileNameOf(path)), output));
}

}  // namespace

void TWindowOutput::ShowSeconds(double seconds) {
  if (!FShowing) FSavedCaption = FWindow.GetCaption();
  FShowing = true;
  FWindow.SetCaption(ProgressText(seconds));
}

void TWindowOutput::EndSeconds() {
  if (!FShowing) return;
  FShowing = false;
  FWindow.SetCaption(FSavedCaption);
}

TSettings WindowSettings(TWindowServices& window) {
  TSettings settings;
  settings.MaxSize = window.MaxSize();
  return settings;
}

void TWindowCommands::NameFailure(const std::string& path, const std::string& notDone, const TOutcome& outcome) {
  if (outcome.Failed) FWindow.AddLogLine(NotDoneLine(ShownPath(FileNameOf(path)), notDone, outcome.Reason));
}

bool TWindowCommands::ChooseMesh(std::string& path) {
  TOpenDialogState dialog;
  dialog.Filter = {{"mesh files (*.mesh)", "*.mesh"}};
  if (!FWindow.ExecutePrivateDialog(dialog)) return false;
  path = dialog.FileName;
  return true;
}

void TWindowCommands::ConvertMesh() {
  std::string path;
  if (!ChooseMesh(path)) return;
  TFileCommands files(FOutput, FWriter, WindowSettings(FWindow));
  const TOutcome outcome = OutcomeOf([&] { return files.ConvertMesh(path); });
  NameOutputs(FWindow, path, outcome);
  for (const std::string& note : FileNotes(path, TFileKind::Mesh, outcome)) FWindow.AddLogLine(note);
}

void TWindowCommands::ConvertFromDisk() {
  TOpenDialogState& dialog = FWindow.OpenDialog();
  dialog.Filter = {{"Fiff files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}};
  if (!FWindow.ExecuteOpenDialog()) return;
  const std::string path = dialog.FileName;
  TFileCommands files(FOutput, FWriter, WindowSettings(FWindow));
  const TOutcome outcome = OutcomeOf([&] { return files.ConvertFromDisk(path); });
  NameOutputs(FWindow, path, outcome);
  // A file that cannot be used is named with the reason, not passed over.
  for (const std::string& note : FileNotes(path, TFileKind::Fiff, outcome)) FWindow.AddLogLine(note);
}

TOutcome TWindowCommands::ConvertEntry(std::string& path, TFileCommands& files) {
  // The mesh command asks for its file itself; the entry is not passed on,
  // and the file picked is the one its notes name.
  if (KindOf(path) != TFileKind::Mesh) return files.Convert(path);
  if (!ChooseMesh(path)) return TOutcome::Completed();
  return files.ConvertMesh(path);
}

void TWindowCommands::Convert() {
  TOpenDialogState& dialog = FWindow.OpenDialog();
  dialog.Filter = {{"FIFF files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}, {"bdip files (*.bdip)", "*.bdip"}};
  if (FWindow.DeveloperMode()) dialog.Filter.push_back({"BESA montage file (*.mtg)", "*.mtg"});
  dialog.Options = TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist;
  if (!FWindow.ExecuteOpenDialog()) {
    dialog.FileName.clear();
    dialog.Options = TOpenDialogState::ofFileMustExist;
    return;
  }
  TFileCommands files(FOutput, FWriter, WindowSettings(FWindow));
  // The lines about files that could not be used, and the warnings: a FIFF
  // file's summary clears the log, so they are written again after it and
  // all of them stay to the end.
  std::vector<std::string> notes;
  // The outputs of each entry, for the closing list.
  std::vector<std::vector<std::string>> outputs(dialog.Files.size());
  std::string path;  // the file handled; a mesh entry's is the one its dialog picks
  TFileKind kind = TFileKind::Fiff;
  RunBatch(dialog.Files.size(), [&](size_t i) {
    // A copy: the handlers run whole commands, which may touch the dialog.
    path = dialog.Files[i];
    kind = KindOf(path);
    FOutput.TakeCleared();
    return ConvertEntry(path, files);
  }, [&](size_t i, TOutcome& outcome) {
    if (FOutput.TakeCleared()) {
      for (const std::string& note : notes) FWindow.AddLogLine(note);
    }
    NameOutputs(FWindow, path, outcome);
    outputs[i] = outcome.Outputs;
    // The running part has written the file's own warnings and notes.
    for (const TWarning& warning : outcome.Warnings.All()) notes.push_back(WarningLine(WarningText(warning)));
    for (const std::string& note : outcome.Notes) notes.push_back(NoteLine(note));
    for (const std::string& note : FileNotes(path, kind, outcome)) {
      FWindow.AddLogLine(note);
      notes.push_back(note);
    }
    // A montage file is only checked: one whose content is refused stays in
    // the closing list, one that could not be read does not.
    if (!outcome.Done && (kind != TFileKind::Montage || outcome.Failed)) dialog.Files[i].clear();
  });
  // The closing list names each file converted and, under it, the files
  // written for it; it is there even when no file was.
  std::vector<TConvertedFile> converted;
  for (size_t i = 0; i < dialog.Files.size(); ++i) {
    if (!dialog.Files[i].empty()) converted.push_back({dialog.Files[i], outputs[i]});
  }
  for (const std::string& closing : ClosingList(converted, true)) FWindow.AddLogLine(closing);
  dialog.Options = TOpenDialogState::ofFileMustExist;
}

void TWindowCommands::Inspect(bool rightHeld, bool shiftHeld) {
  if (!FWindow.DeveloperMode()) {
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

void TWindowCommands::InspectFile(TInspectMode mode) {
  TOpenDialogState& dialog = FWindow.OpenDialog();
  dialog.Options = TOpenDialogState::ofReadOnly | TOpenDialogState::ofFileMustExist;
  dialog.Filter = {{"FIFF files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}, {"bdip files (*.bdip)", "*.bdip"}};
  if (!FWindow.ExecuteOpenDialog()) {
    dialog.Filter = kAllFiles;
    return;
  }
  const std::string path = dialog.FileName;
  TFileCommands files(FOutput, FWriter);
  if (KindOf(path) == TFileKind::Dipole) {
    // A dipole file refused for its size shows nothing.
    NameFailure(path, "not listed", OutcomeOf([&] { return files.ListDipoles(path); }));
    return;
  }
  const bool tags = mode == TInspectMode::TagList;
  const TOutcome outcome = OutcomeOf([&] { return tags ? files.ListTags(path) : files.Summarize(path); });
  NameFailure(path, tags ? "not listed" : "no summary", outcome);
  if (!outcome.Done && !outcome.Failed) FWindow.AddLogLine("This is not FIFF file");
}

void TWindowCommands::InspectMat() {
  TOpenDialogState& dialog = FWindow.OpenDialog();
  // The options stay as the previous command left them.
  dialog.Filter = {{"Mat files (*.mat)", "*.mat"}};
  if (!FWindow.ExecuteOpenDialog()) {
    dialog.Filter = kAllFiles;
    return;
  }
  const std::string path = dialog.FileName;
  TFileCommands files(FOutput, FWriter);
  // A file that is not a MAT-file has its own line from the inspector.
  NameFailure(path, "not inspected", OutcomeOf([&] { return files.InspectMat(path); }));
  dialog.Filter = kAllFiles;
}

void TWindowCommands::SaveImages() {
  const std::string path = FWindow.OpenDialog().FileName;
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return;
  // The file was chosen for another command: one that is not FIFF (a dipole
  // or mesh file, say) gives nothing, not even a message.
  TFileCommands files(FOutput, FWriter);
  NameFailure(path, "no images", OutcomeOf([&] { return files.SaveImages(path); }));
}

}  // namespace quorvel
