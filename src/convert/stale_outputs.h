#pragma once
// Outputs of an earlier conversion left beside the files a conversion has just
// written: a re-conversion with another maximum size writes fewer (or
// differently numbered) files than the run before, and the old ones would be
// loaded together with the new by mistake. They are only named, never removed:
// this run did not write them.
#include <string>
#include <vector>

namespace quorvel {

// The files in the folder of written's files that the same naming rule gives
// (base + ".mat", base + "_01.mat", "_02.mat", ..., "_100.mat", ...) and that
// this run did not write, in name order. A name that is also the output of
// another input file (rec_03.mat for a rec_03.fif beside it, or beside the
// converted file when the outputs went into another folder) is not counted.
// input is the converted file; written the files just written.
std::vector<std::string> StaleOutputs(const std::string& input, const std::vector<std::string>& written);

// The warning about them: "A, B are from an earlier conversion of INPUT (this
// one did not write them)", with the names as given.
std::string StaleOutputsWarning(const std::string& input, const std::vector<std::string>& stale);

}  // namespace quorvel
