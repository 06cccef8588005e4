// A montage file checked for its signature.
#include "formats/montage.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.mtg", data, size);
  try {
    Tmtg montage;
    if (montage.LoadMontage(path)) montage.ReadText(static_cast<size_t>(montage.Size()));
  } catch (const TError&) {
  }
  return 0;
}
