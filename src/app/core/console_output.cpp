/*
 * Writes log text to the output stream and a conversion's progress to the error stream as a single
 * rewritten line, erasing any shown progress line before new log text lands on its row.
 */
#include "app/core/console_output.h"

namespace quorvel {

TConsoleOutput::TConsoleOutput(std::ostream& out, std::ostream& err, bool progressOnTerminal)
    : FOut(out), FErr(err), FProgress(progressOnTerminal) {}

void TConsoleOutput::EraseProgress() {
  // "\r" returns to the line start and the escape sequence clears to its end; this is sent only
  // while a progress line is up.
  if (FProgressShown) FErr << "\r\033[K" << std::flush;
  FProgressShown = false;
}

void TConsoleOutput::AddLogLine(const std::string& line) {
  EraseProgress();
  FOut << line << '\n';
}

void TConsoleOutput::AddLogPiece(std::string_view piece) {
  EraseProgress();
  FOut << piece;
}

void TConsoleOutput::EndLogLine() { FOut << '\n'; }

void TConsoleOutput::ShowSeconds(double seconds) {
  if (!FProgress) return;
  // Flushing the log first puts pending log text out before the progress line overwrites the row.
  FOut << std::flush;
  FErr << "\r" << ProgressText(seconds) << "\033[K" << std::flush;
  FProgressShown = true;
}

}  // namespace quorvel
