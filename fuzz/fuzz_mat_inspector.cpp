// A MAT-file inspected element by element.
#include "fuzz_support.h"
#include "matfile/mat_inspector.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.mat", data, size);
  try {
    InspectMatFile(path, [](const std::string&) {});
  } catch (const TError&) {
  }
  return 0;
}
