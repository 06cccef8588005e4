#pragma once
// A batch of files as both fronts run it: the command line's commands and the
// window's convert button hand their files to RunBatch, and the convert
// command of each ends with the same closing list.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/core/file_commands.h"

namespace quorvel {

// Runs work on each of files in turn, through OutcomeOf: a file that cannot
// be used never stops the files after it. Each file's outcome goes to
// fileEnded as soon as it is known, and is not kept: a front keeps what it
// needs of it.
using TBatchWork = std::function<TOutcome(size_t file)>;
using TFileEnded = std::function<void(size_t file, TOutcome& outcome)>;
void RunBatch(size_t files, const TBatchWork& work, const TFileEnded& fileEnded);

// A file the convert command converted, and the files written for it.
struct TConvertedFile {
  std::string Path;
  std::vector<std::string> Outputs;
};

// The closing list of the convert command: an empty line,
// "<<<<<< converted fiff >>>>>>", then each file converted by its name and,
// with outputs, the files written for it under it ("  OUTPUT").
std::vector<std::string> ClosingList(const std::vector<TConvertedFile>& converted, bool withOutputs);

}  // namespace quorvel
