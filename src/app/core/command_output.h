#pragma once
// What the running part of a command needs of whoever runs it: the log, a
// message box, and somewhere to show how far a conversion is. The window and
// the command line each provide one.
#include <string>

#include "convert/conversion.h"

namespace quorvel {

class TCommandOutput : public TProgressSink {
 public:
  virtual void AddLogLine(const std::string& line) = 0;
  virtual void ClearLog() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
};

// The text that shows how far a conversion is: "saving...12.0sec".
std::string ProgressText(double seconds);

}  // namespace quorvel
