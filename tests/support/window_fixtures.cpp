/*
 * Writes three small inputs: a valid two-channel recording, one declaring zero channels, and a
 * plain text file.
 */
#include "support/window_fixtures.h"

#include <fstream>

#include "support/fiff_builder.h"

namespace quorvel::test {

void WriteSmallRecording(const std::string& path) {
  // The samples interleave with the channel changing fastest, so channel 1 gets 1, 3, 5 and
  // channel 2 gets 2, 4, 6.
  TFiffBuilder()
      .NChan(2)
      .SFreq(1000.0f)
      .ChannelInfo(1, 1, 1.0f, 1.0f, 3012, "MEG 0111")
      .ChannelInfo(2, 1, 1.0f, 1.0f, 3012, "MEG 0112")
      .ShortBuffer({1, 2, 3, 4, 5, 6})
      .WriteTo(path);
}

void WriteUnconvertibleRecording(const std::string& path) {
  TFiffBuilder().NChan(0).SFreq(1000.0f).ShortBuffer({1, 2}).WriteTo(path);
}

void WriteNotFiff(const std::string& path) { std::ofstream(path) << "plain text, not a FIFF file\n"; }

}  // namespace quorvel::test
