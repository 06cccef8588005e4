/*
 * Runs per-file work in index order and passes each file's outcome straight to a callback. Also
 * builds the closing list that names the converted files and, when asked, the outputs written for
 * them.
 */
#include "app/core/batch.h"

#include "platform/paths.h"

namespace quorvel {

void RunBatch(size_t files, const TBatchWork& work, const TFileEnded& fileEnded) {
  for (size_t i = 0; i < files; ++i) {
    TOutcome outcome = OutcomeOf([&] { return work(i); });
    fileEnded(i, outcome);
  }
}

std::vector<std::string> ClosingList(const std::vector<TConvertedFile>& converted, bool withOutputs) {
  std::vector<std::string> lines = {"", "<<<<<< converted fiff >>>>>>"};
  for (const TConvertedFile& file : converted) {
    lines.push_back(ShownPath(FileNameOf(file.Path)));
    if (!withOutputs) continue;
    for (const std::string& output : file.Outputs) lines.push_back("  " + ShownPath(output));
  }
  return lines;
}

}  // namespace quorvel
