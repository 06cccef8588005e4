// A FIFF file loaded and summarised: the identifier check, the loading walk
// and every section of the summary.
#include "fiff/fiff.h"
#include "fiff/recording_index.h"
#include "fiff/summary.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.fif", data, size);
  try {
    TFiff fiff;
    fiff.LoadFile(path);
    MakeSummary(fiff, TRecordingIndex(fiff), [](const std::string&) {});
  } catch (const TError&) {
    // A file refused with a message is a right answer.
  }
  return 0;
}
