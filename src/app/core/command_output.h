#pragma once
// What the running part of a command needs of whoever runs it: the log, a
// message box, and somewhere to show how far a conversion is. The window and
// the command line each provide one.
#include <string>
#include <string_view>
#include <utility>

#include "convert/conversion.h"

namespace quorvel {

class TCommandOutput : public TProgressSink {
 public:
  virtual void AddLogLine(const std::string& line) = 0;
  // A line of the log given in pieces (a tag listing's line of many values):
  // the pieces, then its end. Unless a front writes them as they come, they
  // are gathered into one line.
  virtual void AddLogPiece(std::string_view piece) { FPieces += piece; }
  virtual void EndLogLine() { AddLogLine(std::exchange(FPieces, std::string())); }
  virtual void ClearLog() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;

 private:
  std::string FPieces;
};

// The text that shows how far a conversion is: "saving...12.0sec".
std::string ProgressText(double seconds);

}  // namespace quorvel
