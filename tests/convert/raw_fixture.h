#pragma once
// Raw recordings for the conversion tests: a FIFF file with channel
// information and data buffers whose samples show their channel and sample
// number, and a conversion run with a chosen maximum output size.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "fiff/fiff.h"
#include "fiff/recording_index.h"
#include "support/fiff_builder.h"
#include "support/mat_reader.h"
#include "support/progress_recorder.h"

namespace quorvel::test {

// Sample s (counted over the whole recording) of channel c: distinct for every
// channel and sample, negative on odd channels, with both bytes significant.
inline int16_t SampleValue(int32_t c, int64_t s) {
  const int64_t v = 1000 * (c + 1) + 7 * s;
  return static_cast<int16_t>(c % 2 != 0 ? -v : v);
}

// All samples of a recording in file order (channel fastest), as libmatio
// gives "raw_data" values.
inline std::vector<double> ExpectedSamples(int32_t channels, int64_t samples, int64_t first = 0) {
  std::vector<double> out;
  for (int64_t s = first; s < first + samples; ++s) {
    for (int32_t c = 0; c < channels; ++c) out.push_back(SampleValue(c, s));
  }
  return out;
}

// Channel information for `channels` MEG channels with range x calibration 1.
inline void AddChannels(TFiffBuilder& b, int32_t channels, float sfreq) {
  b.NChan(channels);
  b.SFreq(sfreq);
  for (int32_t c = 0; c < channels; ++c) b.ChannelInfo(c + 1, 1, 1.0f, 1.0f, 3012, "MEG " + std::to_string(c));
}

// 16-bit data buffers of the given numbers of samples, continuing the count.
inline void AddBuffers(TFiffBuilder& b, int32_t channels, const std::vector<int64_t>& bufferSamples) {
  int64_t s = 0;
  for (int64_t n : bufferSamples) {
    std::vector<int16_t> samples;
    for (int64_t k = 0; k < n; ++k, ++s) {
      for (int32_t c = 0; c < channels; ++c) samples.push_back(SampleValue(c, s));
    }
    b.ShortBuffer(samples);
  }
}

// The settings of a conversion that splits at maxBytes.
inline TSettings SplitAt(int64_t maxBytes) {
  TSettings settings;
  settings.MaxSize = TMaxOutputSize::OfBytes(maxBytes);
  return settings;
}

// Converts a file whose tags are read with maxBytes as the maximum output
// size, through writer, its progress recorded.
inline std::vector<std::string> RunConversion(TTagSource& source, int64_t maxBytes, TMatWriter& writer,
                                              TProgressRecorder& progress,
                                              TConversionPlan plan = TConversionPlan::Ordinary()) {
  const TRecordingIndex index(source);
  return TConversion(source, index, writer, SplitAt(maxBytes), std::move(plan), &progress).Run();
}

// Converts the FIFF file with maxBytes as the maximum output size.
inline std::vector<std::string> ConvertWithMax(const std::string& fif, int64_t maxBytes, TProgressRecorder& progress) {
  TFiff fiff;
  fiff.LoadFile(fif);
  TMatWriter writer;
  return RunConversion(fiff, maxBytes, writer, progress);
}

// The one variable of that name in a MAT-file.
inline TMatVar MatVariable(const std::string& path, const std::string& name) {
  const std::vector<TMatVar> vars = VarsNamed(ReadMatFile(path), name);
  if (vars.size() != 1) throw std::runtime_error(path + " holds " + std::to_string(vars.size()) + " " + name);
  return vars.front();
}

// True when the top-level elements after the header end exactly at the end of
// the file: every declared size matches the bytes written.
inline ::testing::AssertionResult ElementsFillFile(const std::string& path) {
  // Only the elements' 8-byte tags are read, so large files are walked quickly.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<uint64_t>(in.tellg());
  uint64_t offset = 128;
  while (offset + 8 <= size) {
    uint8_t tag[8];
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(tag), sizeof tag);
    const uint32_t n = tag[4] | (tag[5] << 8) | (tag[6] << 16) | (uint32_t{tag[7]} << 24);
    offset += 8 + n;
  }
  if (offset == size) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << ": elements end at " << offset << ", file has " << size
                                       << " bytes";
}

}  // namespace quorvel::test
