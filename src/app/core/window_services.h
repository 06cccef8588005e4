#pragma once
// What the commands of the main window use of the window: the log, the
// caption, a message box, the dialogs that choose files and the window's
// settings. The Qt window and the tests' scripted window implement it; no
// command touches Qt.
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "convert/settings.h"

namespace quorvel {

// The developer marker file: developer mode is on while it exists. Tests give
// the services another path.
inline constexpr const char* kDeveloperMarkerPath = "/etc/quorvel/developer";

// Tested afresh on every call: the marker may come and go while the program runs.
inline bool DeveloperMarkerExists(const std::string& markerPath) {
  std::error_code ec;
  return std::filesystem::exists(markerPath, ec);
}

// The shared open dialog's state, kept between commands: each command sets the
// file-type list and options it needs, and whatever it leaves stays.
struct TOpenDialogState {
  enum TOption { ofReadOnly = 1, ofAllowMultiSelect = 2, ofFileMustExist = 4 };

  // (description, pattern) pairs, e.g. ("FIFF files (*.fif)", "*.fif").
  std::vector<std::pair<std::string, std::string>> Filter;
  int Options = 0;
  // The selected files (full paths); commands may blank entries.
  std::vector<std::string> Files;
  // The chosen file name (the first selected file).
  std::string FileName;

  bool Has(TOption option) const { return (Options & option) != 0; }
};

class TWindowServices {
 public:
  virtual ~TWindowServices() = default;

  // The log: a line at its end, or cleared.
  virtual void AddLogLine(const std::string& line) = 0;
  virtual void ClearLog() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The window's caption.
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;

  // The shared open dialog: its state, and showing it modally. Execute fills
  // Files and FileName and returns true, or returns false on cancel.
  virtual TOpenDialogState& OpenDialog() = 0;
  virtual bool ExecuteOpenDialog() = 0;

  // A dialog of a command's own (not the shared one), shown modally with the
  // file-type list of dialog; fills dialog.Files and dialog.FileName and
  // returns true, or returns false on cancel.
  virtual bool ExecutePrivateDialog(TOpenDialogState& dialog) = 0;

  // The maximum output size the size button shows.
  virtual TMaxOutputSize MaxSize() = 0;

  // Whether the developer marker file exists now.
  virtual bool DeveloperMode() = 0;

  // The screen's size in pixels.
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
};

}  // namespace quorvel
