#pragma once
// The commands of the main window as the window runs them: each asks for its
// files in its dialogs (through TWindowServices) and hands every chosen file
// to the running part in file_commands.h. A file that cannot be used, for
// whatever reason, gets one log line that names it and the reason, and the
// command goes on with its other files. The Qt window and the tests run the
// same code.
#include <string>

#include "app/core/file_commands.h"
#include "app/core/window_services.h"
#include "matfile/mat_writer.h"

namespace quorvel {

// What the inspect command shows of a FIFF file.
enum class TInspectMode { Summary, TagList };

// The window as the running parts see it: the log passes through (a cleared
// log is noted, so a command can write again what a summary wiped), and a
// conversion's progress shows in the caption ("saving...12.0sec"), which is
// put back when the output file's raw data is written.
class TWindowOutput : public TCommandOutput {
 public:
  explicit TWindowOutput(TWindowServices& window) : FWindow(window) {}
  void AddLogLine(const std::string& line) override { FWindow.AddLogLine(line); }
  void ClearLog() override {
    FCleared = true;
    FWindow.ClearLog();
  }
  void ShowMessage(const std::string& text) override { FWindow.ShowMessage(text); }
  void ShowSeconds(double seconds) override;
  void EndSeconds() override;

  // Whether the log was cleared since the last call.
  bool TakeCleared() { return std::exchange(FCleared, false); }

 private:
  TWindowServices& FWindow;
  bool FCleared = false;
  bool FShowing = false;
  std::string FSavedCaption;
};

// The settings the window's buttons give a run: the maximum output size of
// the size button; outputs go beside their inputs.
TSettings WindowSettings(TWindowServices& window);

class TWindowCommands {
 public:
  TWindowCommands(TWindowServices& window, TMatWriter& writer) : FWindow(window), FWriter(writer), FOutput(window) {}

  // The inspect button. Without developer mode every press shows a summary;
  // in developer mode the right button lists the tags, and Shift with the
  // right button inspects a MAT-file.
  void Inspect(bool rightHeld, bool shiftHeld);
  // The convert button: asks for files and converts each by its extension.
  void Convert();
  // The images button: the MRI slices of the file last chosen in the open
  // dialog as images; nothing when there is no such file or it is not FIFF.
  void SaveImages();
  // The mesh button: asks for a mesh file in a dialog of its own and writes
  // its "_mesh.mat".
  void ConvertMesh();
  // The disk button: asks for one FIFF file and converts it from disk when it
  // is large (see TFileCommands::ConvertFromDisk).
  void ConvertFromDisk();

 private:
  // Asks for one FIFF or dipole file and shows it in the log: a dipole file's
  // dipoles, a FIFF file's summary or tag listing, or "This is not FIFF file".
  void InspectFile(TInspectMode mode);
  // Asks for a MAT-file and appends the inspector's lines to the log.
  void InspectMat();
  // The mesh command's dialog; false on cancel.
  bool ChooseMesh(std::string& path);
  // Handles one selected file of the convert command by its extension; a
  // mesh entry becomes the file its dialog picks (nothing on cancel).
  TOutcome ConvertEntry(std::string& path, TFileCommands& files);
  // Names in the log a file whose work failed (OutcomeOf): "NAME: NOT-DONE (REASON)".
  void NameFailure(const std::string& path, const std::string& notDone, const TOutcome& outcome);

  TWindowServices& FWindow;
  TMatWriter& FWriter;
  TWindowOutput FOutput;
};

}  // namespace quorvel
