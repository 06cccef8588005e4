#pragma once
// A conversion's progress as a test sees it: each step's seconds (to one
// decimal, as every front shows them) and "end" where an output file's raw
// data ended after steps were shown.
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "platform/format.h"

namespace quorvel::test {

class TProgressRecorder : public TProgressSink {
 public:
  void ShowSeconds(double seconds) override {
    Events.push_back(FormatFloat("0.0", seconds));
    Showing = true;
  }
  void EndSeconds() override {
    if (Showing) Events.push_back("end");
    Showing = false;
  }

  std::vector<std::string> Events;
  bool Showing = false;  // steps shown and not ended
};

}  // namespace quorvel::test
