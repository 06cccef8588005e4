// A MAT-file inspected element by element as the mat command does it; what
// it says must keep within four times the input and 1 MiB.
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.mat", data, size);
  fuzz::TCountedConsole console;
  const int64_t said = fuzz::RunAsCommandLine(path, [&](TFileCommands& c) { return c.InspectMat(path); }, {}, console);
  fuzz::CheckOutputBound(folder, "input.mat", size, said);
  return 0;
}
