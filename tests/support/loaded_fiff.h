#pragma once
// Writes a built FIFF file into a folder and loads it, for tests that read
// through TFiff.
#include <memory>
#include <string>

#include "fiff/fiff.h"
#include "support/fiff_builder.h"
#include "support/temp_dir.h"

namespace quorvel::test {

// The loaded file; the test fails (throws) when LoadFile refuses it.
std::unique_ptr<TFiff> LoadBuilt(const TFiffBuilder& builder, const TTempDir& dir,
                                 const std::string& name = "fixture.fif");

}  // namespace quorvel::test
