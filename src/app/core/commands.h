#pragma once
// TForm1's commands as the window runs them: each asks for its files in its
// dialogs (through TWindowServices) and hands every chosen file to the running
// part in file_commands.h. The Qt window and the tests run the same code.
#include <string>

#include "app/core/file_commands.h"
#include "app/core/window_services.h"
#include "fiff/fiff.h"
#include "formats/dipole.h"
#include "matfile/mat_writer.h"

namespace quorvel {

// What the inspect command shows of a FIFF file.
enum class TInspectMode { Summary, TagList };

// The window as the running parts see it: everything passes through, and a
// cleared log is noted, so a command can write again what a summary wiped.
class TLogWatch : public TCommandOutput {
 public:
  explicit TLogWatch(TCommandOutput& window) : FWindow(window) {}
  void AddLogLine(const std::string& line) override { FWindow.AddLogLine(line); }
  void ClearLog() override {
    Cleared = true;
    FWindow.ClearLog();
  }
  void ShowMessage(const std::string& text) override { FWindow.ShowMessage(text); }
  std::string GetCaption() override { return FWindow.GetCaption(); }
  void SetCaption(const std::string& caption) override { FWindow.SetCaption(caption); }

  bool Cleared = false;

 private:
  TCommandOutput& FWindow;
};

class TForm1Commands {
 public:
  TForm1Commands(TWindowServices& window, TForm2& form2)
      : Window(window), Form2(form2), Log(window), Files(Log, form2) {}

  // The convert button: asks for files and converts each by its extension.
  void ConvertFiles();
  // Replaces the log's content by the summary of a loaded FIFF file.
  void ShowSummary(TFiff& fiff) { Files.ShowSummary(fiff); }
  // Writes the MAT-files of a loaded FIFF file.
  void ConvertToMat(TFiff& fiff);
  // Appends one line per dipole to the log.
  void ReportDipoles(TDipoleFile& dipoles) { Files.ReportDipoles(dipoles); }
  // Writes "binaryDP" into the file's ".mat" sibling; nothing for an empty file.
  void ConvertBdip(TDipoleFile& dipoles) { Files.ConvertBdip(dipoles); }
  // The mesh button: asks for a mesh file in a dialog of its own and writes
  // its "_mesh.mat"; a refused file gets its line in the log.
  void ConvertMesh();
  // The mesh command's dialog; false on cancel.
  bool OpenMesh(std::string& path);
  // The red-disk button: asks for one FIFF file and converts it from disk
  // when it is large (see TFileCommands::ConvertFromDisk).
  void ConvertFromDisk();

  // The inspect button. Without developer mode every press shows a summary;
  // in developer mode the right button lists the tags, and Shift with the
  // right button inspects a MAT-file.
  void BitBtn1MouseDown(bool rightHeld, bool shiftHeld);
  // Asks for one FIFF or dipole file and shows it in the log: a dipole file's
  // dipoles, a FIFF file's summary or tag listing, or "This is not FIFF file".
  void InspectFile(TInspectMode mode);
  // Asks for a MAT-file and appends the inspector's lines to the log.
  void InspectMat();
  // The BMP button: the MRI slices of the file last chosen in the open dialog
  // as images; nothing when there is no such file or it is not FIFF.
  void BitBtn5MouseDown();

  TWindowServices& Window;
  TForm2& Form2;
  TLogWatch Log;
  TFileCommands Files;

 private:
  // Handles one selected file by its extension. A mesh entry hands over to
  // the mesh command, which asks for a file of its own: path becomes the file
  // the outcome is about.
  TOutcome ConvertEntry(std::string& path);
  // The mesh command's dialog and running part: the file picked (left as it
  // was on a cancel) and what became of it.
  TOutcome ConvertPickedMesh(std::string& path);
};

}  // namespace quorvel
