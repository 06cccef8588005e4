// A gzip-compressed FIFF file converted into MAT-files as the convert
// command does it: the gzip stream (damaged, cut, joined, a bomb), then
// everything a plain file meets. What it says and writes must keep within
// four times the decompressed data and 1 MiB, every MAT-file written must be
// sound, and no temporary file may stay.
#include <algorithm>

#include "fiff/tag_source.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.fif.gz", data, size);
  TSettings settings;
  settings.MaxSize = TMaxOutputSize::OfBytes(size % 2 == 0 ? 300000000 : 64);
  fuzz::TCountedConsole console;
  const int64_t said =
      fuzz::RunAsCommandLine(path, [&](TFileCommands& c) { return c.ConvertFiff(path); }, settings, console);
  if (console.Showing) fuzz::Fail("the progress was not ended");
  // The bound counts the decompressed bytes.
  size_t content = size;
  try {
    content = std::max(size, static_cast<size_t>(OpenFiffInput(path)->Size()));
  } catch (const TError&) {
  }
  fuzz::CheckOutputs(folder, "input.fif.gz", content, said);
  return 0;
}
