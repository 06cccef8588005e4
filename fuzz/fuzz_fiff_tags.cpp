// A FIFF file listed tag by tag.
#include "fiff/fiff.h"
#include "fiff/recording_index.h"
#include "fiff/tag_list.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.fif", data, size);
  try {
    TFiff fiff;
    fiff.LoadFile(path);
    // Listing lines are discarded and nothing is checked afterwards, so only a crash or an
    // exception other than TError counts as a finding.
    MakeTagList(fiff, TRecordingIndex(fiff), [](const std::string&) {});
  } catch (const TError&) {
  }
  return 0;
}
