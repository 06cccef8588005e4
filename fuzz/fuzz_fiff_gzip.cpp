// A gzip-compressed FIFF file converted into MAT-files: the gzip stream
// (damaged, cut, joined, a bomb), then everything a plain file meets. The
// outputs must keep within four times the decompressed data and 1 MiB,
// every MAT-file written must be sound, and no temporary file may stay.
#include "convert/conversion.h"
#include "fiff/fiff.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  static TMatWriter writer;
  const std::string path = folder.Put("input.fif.gz", data, size);
  fuzz::TQuietOutput output;
  size_t content = size;
  try {
    TFiff fiff;
    fiff.LoadFile(path);
    content = static_cast<size_t>(fiff.StreamSize());
    const TRecordingIndex index(fiff);
    TSettings settings;
    settings.MaxSize = TMaxOutputSize::OfBytes(size % 2 == 0 ? 300000000 : 64);
    TConversion(fiff, index, writer, settings, TConversionPlan::Ordinary(), &output).Run();
  } catch (const TError&) {
    // A file refused with a message is a right answer; what it wrote is checked.
  }
  if (output.Showing) fuzz::Fail("the progress was not ended");
  fuzz::CheckOutputs(folder, "input.fif.gz", content);
  return 0;
}
