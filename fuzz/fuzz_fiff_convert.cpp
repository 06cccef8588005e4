// A FIFF file converted into MAT-files as the convert command does it (its
// summary, its MAT-files, its warnings and notes): in one file, or split into
// numbered files at a tiny maximum size, chosen by the input's length. What
// it says and writes must keep within four times the input and 1 MiB, every
// MAT-file written must be sound, no temporary file may stay, and the
// progress must be ended.
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.fif", data, size);
  TSettings settings;
  settings.MaxSize = TMaxOutputSize::OfBytes(size % 2 == 0 ? 300000000 : 64);
  fuzz::TCountedConsole console;
  const int64_t said =
      fuzz::RunAsCommandLine(path, [&](TFileCommands& c) { return c.ConvertFiff(path); }, settings, console);
  if (console.Showing) fuzz::Fail("the progress was not ended");
  fuzz::CheckOutputs(folder, "input.fif", size, said);
  return 0;
}
