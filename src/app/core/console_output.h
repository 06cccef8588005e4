#pragma once
// The command line's output: the log goes to stdout (flushed by the caller at
// the end of each file, not line by line), a conversion's progress
// to stderr as one updating line (only on a terminal), and a message box
// becomes a log line.
#include <iostream>
#include <string>

#include "app/core/command_output.h"

namespace quorvel {

class TConsoleOutput : public TCommandOutput {
 public:
  TConsoleOutput(std::ostream& out, std::ostream& err, bool progressOnTerminal);

  void AddLogLine(const std::string& line) override;
  // Pieces of a line go out as they come.
  void AddLogPiece(std::string_view piece) override;
  void EndLogLine() override;
  // The window's log is cleared before each summary; a terminal keeps its lines.
  void ClearLog() override {}
  void ShowMessage(const std::string& text) override { AddLogLine(text); }
  void ShowSeconds(double seconds) override;
  void EndSeconds() override { EraseProgress(); }

 private:
  void EraseProgress();

  std::ostream& FOut;
  std::ostream& FErr;
  bool FProgress;
  bool FProgressShown = false;
};

}  // namespace quorvel
