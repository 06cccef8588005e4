// A FIFF file summarised as the summary command does it: the identifier
// check, the loading walk, every section of the summary and the warnings;
// what it says must keep within four times the input and 1 MiB.
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.fif", data, size);
  fuzz::TCountedConsole console;
  const int64_t said = fuzz::RunAsCommandLine(path, [&](TFileCommands& c) { return c.Summarize(path); }, {}, console);
  fuzz::CheckOutputBound(folder, "input.fif", size, said);
  return 0;
}
