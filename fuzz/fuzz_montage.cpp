// A montage file checked for its signature.
#include "formats/montage.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.mtg", data, size);
  try {
    const TMontageFile montage(path);
    montage.ReadText(0, size);
  } catch (const TError&) {
  }
  // A montage file is only recognised: nothing is written for it.
  fuzz::CheckNothingLeft(folder, "input.mtg");
  return 0;
}
