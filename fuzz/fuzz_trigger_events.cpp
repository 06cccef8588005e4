// The stimulus-channel decoder over any samples, handed over in any pieces:
// its events must be those of the rules over the whole channels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "convert/trigger_events.h"
#include "fiff/tag_kinds.h"
#include "platform/endian.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first bytes: the channels of a time point, the sample type, the
  // piece size and the calibration; the rest the samples.
  const size_t rows = 1 + data[0] % 6;
  const int32_t types[] = {fifftype::Short, fifftype::Int, fifftype::Float, fifftype::Double};
  const int32_t type = types[data[1] % 4];
  const unsigned width = type == fifftype::Short ? 2 : type == fifftype::Double ? 8 : 4;
  const size_t piece = 1 + data[2] % 17;
  const double calibrations[] = {1.0, 0.5, 0.7f, 1e-300, 1e300, -3.0};
  const std::vector<TStimChannelInput> chosen = {{0, calibrations[data[3] % 6]}, {rows - 1, 1.0}};
  data += 4;
  size -= 4;
  const size_t values = size / width / rows * rows;

  TTriggerDecoder decoder(chosen, rows, type, 7, 1000);
  for (size_t at = 0; at < values; at += piece) decoder.FeedSamples(data + at * width, std::min(piece, values - at));
  decoder.Finish();

  for (size_t k = 0; k < chosen.size(); ++k) {
    std::vector<int64_t> codes;
    for (size_t i = chosen[k].Row; i < values; i += rows) {
      const uint8_t* p = data + i * width;
      double v = 0;
      if (type == fifftype::Short) v = static_cast<int16_t>(LoadBE16(p));
      else if (type == fifftype::Int) v = static_cast<int32_t>(LoadBE32(p));
      else if (type == fifftype::Float) v = LoadBEFloat(p);
      else {
        const uint64_t bits = LoadBE64(p);
        std::memcpy(&v, &bits, sizeof v);
      }
      codes.push_back(TruncateToCode(v * chosen[k].Calibration));
    }
    TFindEventsOptions options;
    options.ShortestEvent = 1;
    const TChannelEvents found = FindChannelEvents(codes, 7, options);
    const TStimChannelTrace& trace = decoder.Traces()[k];
    if (found.Refusal == TChannelRefusal::None && trace.EventsLeftOut == 0 && trace.Events != found.Events) std::abort();
  }
  return 0;
}
