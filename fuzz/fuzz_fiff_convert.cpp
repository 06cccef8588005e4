// A FIFF file converted into MAT-files: in one file, or split into numbered
// files at a tiny maximum size, chosen by the input's length. Every MAT-file
// written must be sound, no temporary file may stay, and the caption must be
// put back.
#include "convert/conversion.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  static TForm2 form2;
  const std::string path = folder.Put("input.fif", data, size);
  fuzz::TQuietOutput output;
  try {
    TFiff fiff;
    if (fiff.LoadFile(path)) {
      const int64_t max_bytes = size % 2 == 0 ? 300000000 : 64;
      TConversion(fiff, form2, output, max_bytes).Run();
    }
  } catch (const TError&) {
    // A file refused with a message is a right answer; what it wrote is checked.
  }
  if (output.Caption != "caption") fuzz::Fail("the caption was not put back");
  fuzz::CheckOutputs(folder, "input.fif");
  return 0;
}
