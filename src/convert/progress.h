#pragma once
// What a conversion needs of the main window: its caption, which shows the
// progress ("saving...12.0sec") and is put back when a portion is written.
#include <string>

namespace quorvel {

class TCaptionSink {
 public:
  virtual ~TCaptionSink() = default;
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

}  // namespace quorvel
