// A FIFF file walked straight from disk and converted into numbered MAT-files,
// split at a tiny maximum size or not, by the input's length. The outputs
// and the warnings and notes said must keep within four times the input and
// 1 MiB, every MAT-file written must be sound, no temporary file may stay,
// and the progress must be ended.
#include <algorithm>

#include "convert/conversion.h"
#include "fiff/disk_tags.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  static TMatWriter writer;
  const std::string path = folder.Put("input.fif", data, size);
  fuzz::TQuietOutput output;
  int64_t said = 0;
  try {
    TDiskTags tags;
    tags.Open(path);
    const int64_t max_bytes = size % 2 == 0 ? 300000000 : 64;
    const TRecordingIndex index(tags);
    said = fuzz::SaidOf(index.Warnings());
    TSettings settings;
    settings.MaxSize = TMaxOutputSize::OfBytes(max_bytes);
    TConversion conversion(tags, index, writer, settings, TConversionPlan::FromDisk(), &output);
    try {
      conversion.Run();
    } catch (const TError&) {
      said = std::max(said, fuzz::SaidOf(conversion.Warnings(), conversion.Notes()));
      throw;
    }
    said = std::max(said, fuzz::SaidOf(conversion.Warnings(), conversion.Notes()));
  } catch (const TError&) {
  }
  if (output.Showing) fuzz::Fail("the progress was not ended");
  fuzz::CheckOutputs(folder, "input.fif", size, said);
  return 0;
}
