#pragma once
// The window services of the command line: the log goes to stdout, the
// progress caption to stderr (only on a terminal), the dialog's selection is
// the files named on the command line.
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/form1_rules.h"
#include "app/core/window_services.h"

namespace quorvel {

class TConsoleServices : public TWindowServices {
 public:
  TConsoleServices(std::ostream& out, std::ostream& err, bool progressOnTerminal);

  // The files the next dialog "selects".
  std::vector<std::string> Selection;
  // The files that the commands' own dialogs pick, one per dialog, in order.
  std::deque<std::string> PrivateSelection;
  std::string MaxSize = "300";
  std::string MarkerPath = kDeveloperMarkerPath;

  void AddLogLine(const std::string& line) override;
  void ClearLog() override;
  TOpenDialogState& OpenDialog() override { return FDialog; }
  bool ExecuteOpenDialog() override;
  bool ExecutePrivateDialog(TOpenDialogState& dialog) override;
  void ShowMessage(const std::string& text) override;
  std::string MaxSizeCaption() override { return MaxSize; }
  bool DeveloperMode() override;
  int ScreenWidth() override { return 1280; }
  int ScreenHeight() override { return 1024; }
  std::string GetCaption() override { return FCaption; }
  void SetCaption(const std::string& caption) override;

 private:
  std::ostream& FOut;
  std::ostream& FErr;
  bool FProgress;
  bool FProgressShown = false;
  std::string FCaption = kForm1Caption;
  TOpenDialogState FDialog;
};

}  // namespace quorvel
