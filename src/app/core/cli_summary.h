#pragma once
#include <iostream>
#include <string>
#include <vector>

namespace quorvel {

// `quorvel summary FILE...`: prints each FIFF file's summary as the log shows
// it. A missing or non-FIFF file is named on err; the result is then 1 (after
// the other files are done), else 0; no file at all is a usage error (2).
int RunSummary(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace quorvel
