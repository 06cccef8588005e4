// Placeholder: the summary's sections follow; for now only the size line.
#include "fiff/fiff.h"
#include "platform/format.h"

namespace quorvel {

void TFiff::MakeSummary() {
  FLines.clear();
  const double kilobytes = static_cast<double>(StreamSize()) / 1024.0;
  if (FOnDisk) {
    FLines.push_back(FFileName + " (" + FormatFloat("#,###,##0,0", kilobytes) +
                     "KB) is loaded on FileStream.");
  } else {
    FLines.push_back(FFileName + " (" + FormatFloat("#,###,##0.0", kilobytes) + "kB) is loaded.");
  }
}

}  // namespace quorvel
