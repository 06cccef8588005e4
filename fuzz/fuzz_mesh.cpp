// A mesh file converted.
#include "app/core/file_commands.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  static TMatWriter writer;
  const std::string path = folder.Put("input.mesh", data, size);
  fuzz::TQuietOutput output;
  try {
    // The commands object lives only for this call, while the writer is static and shared across
    // inputs.
    const TOutcome outcome = TFileCommands(output, writer).ConvertMesh(path);
    // A refused mesh must leave no file; a thrown TError skips this check.
    if (!outcome.Done) fuzz::CheckNothingLeft(folder, "input.mesh");
  } catch (const TError&) {
  }
  fuzz::CheckOutputs(folder, "input.mesh", size);
  return 0;
}
