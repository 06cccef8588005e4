// A FIFF file walked straight from disk and converted into numbered MAT-files,
// split at a tiny maximum size or not, by the input's length. Every MAT-file
// written must be sound, no temporary file may stay, and the caption must be
// put back.
#include "convert/conversion.h"
#include "fiff/disk_tags.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  static TForm2 form2;
  const std::string path = folder.Put("input.fif", data, size);
  fuzz::TQuietOutput output;
  try {
    TDiskTags tags;
    if (tags.Open(path)) {
      const int64_t max_bytes = size % 2 == 0 ? 300000000 : 64;
      TConversion(tags, form2, output, max_bytes, TConversionPlan::FromDisk()).Run();
    }
  } catch (const TError&) {
  }
  if (output.Caption != "caption") fuzz::Fail("the caption was not put back");
  fuzz::CheckOutputs(folder, "input.fif");
  return 0;
}
