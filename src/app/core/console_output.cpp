#include "app/core/console_output.h"

#include "app/core/form1_rules.h"

namespace quorvel {

TConsoleOutput::TConsoleOutput(std::ostream& out, std::ostream& err, bool progressOnTerminal)
    : FOut(out), FErr(err), FProgress(progressOnTerminal), FCaption(kForm1Caption) {}

void TConsoleOutput::EraseProgress() {
  if (FProgressShown) FErr << "\r\033[K" << std::flush;
  FProgressShown = false;
}

void TConsoleOutput::AddLogLine(const std::string& line) {
  EraseProgress();
  FOut << line << '\n' << std::flush;
}

// A conversion puts the caption it found back when it ends: that ends the
// progress line.
void TConsoleOutput::SetCaption(const std::string& caption) {
  const bool restoring = caption == kForm1Caption;
  FCaption = caption;
  if (!FProgress) return;
  if (restoring) {
    EraseProgress();
    return;
  }
  FErr << "\r" << caption << "\033[K" << std::flush;
  FProgressShown = true;
}

}  // namespace quorvel
