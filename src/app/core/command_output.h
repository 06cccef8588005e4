#pragma once
// What the running part of a command needs of whoever runs it: the log, the
// caption that shows progress, and a message box. The window and the command
// line each provide one.
#include <string>

#include "convert/progress.h"

namespace quorvel {

class TCommandOutput : public TCaptionSink {
 public:
  virtual void AddLogLine(const std::string& line) = 0;
  virtual void ClearLog() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace quorvel
