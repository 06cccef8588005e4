// A dipole file listed and converted.
#include "app/core/file_commands.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  static TMatWriter writer;
  // Put empties the shared folder first, so later checks see only this input's outputs.
  const std::string path = folder.Put("input.bdip", data, size);
  fuzz::TQuietOutput output;
  try {
    TFileCommands files(output, writer);
    files.ListDipoles(path);
    const TOutcome outcome = files.ConvertDipoles(path);
    // Reached only when neither command threw: a conversion not done must leave nothing beside the
    // input.
    if (!outcome.Done) fuzz::CheckNothingLeft(folder, "input.bdip");
  } catch (const TError&) {
  }
  fuzz::CheckOutputs(folder, "input.bdip", size);
  return 0;
}
