#pragma once
// Writes a built FIFF file into a folder and loads it, for tests that read
// through TFiff; and the summary and tag listing of a loaded file.
#include <memory>
#include <string>
#include <vector>

#include "fiff/fiff.h"
#include "support/fiff_builder.h"
#include "support/temp_dir.h"

namespace quorvel::test {

// The loaded file; the test fails (throws) when LoadFile refuses it.
std::unique_ptr<TFiff> LoadBuilt(const TFiffBuilder& builder, const TTempDir& dir,
                                 const std::string& name = "fixture.fif");

// The summary of a loaded file, and its tag listing, line by line.
std::vector<std::string> SummaryLines(TFiff& fiff);
std::vector<std::string> TagListLines(TFiff& fiff);

}  // namespace quorvel::test
