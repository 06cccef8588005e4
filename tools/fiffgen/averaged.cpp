// Averaged responses as averaging software writes them: one evoked block
// per condition, its epoch one matrix of all channels.
#include <algorithm>
#include <cmath>

#include "recording.h"

namespace fiffgen {

namespace {

// Each condition averages a few epochs fewer than the one before, so that a
// reader that mixes conditions up shows it.
int32_t AveragesOf(int condition) { return std::max(1, 60 - 3 * condition); }

void WriteCondition(TTagWriter& w, const TMeasurement& m, int condition, int32_t first, int32_t last) {
  const auto nchan = static_cast<int32_t>(m.Channels.size());
  const int32_t samples = last - first + 1;
  std::vector<float> epoch;
  epoch.reserve(static_cast<size_t>(nchan) * static_cast<size_t>(samples));
  for (int c = 0; c < nchan; ++c) {
    for (int32_t s = 0; s < samples; ++s) {
      const double v = Waveform(m, c, s);
      epoch.push_back(static_cast<float>(v * (condition + 1)));
    }
  }
  w.BeginBlock(block::Evoked);
  w.WriteText(kind::Comment, "condition " + std::to_string(condition + 1));
  w.WriteInt(kind::FirstSample, first);
  w.WriteInt(kind::LastSample, last);
  w.BeginBlock(block::Aspect);
  w.WriteInt(kind::AspectKind, code::AspectAverage);
  w.WriteInt(kind::Nave, AveragesOf(condition));
  // Channels are the rows: the values of one channel lie together.
  w.WriteFloatMatrix(kind::Epoch, nchan, samples, epoch);
  w.EndBlock(block::Aspect);
  w.EndBlock(block::Evoked);
}

}  // namespace

void WriteAveragedFile(const std::string& path, const TMeasurement& m, int conditions) {
  // Epochs from 100 ms before the stimulus to 400 ms after it.
  const auto first = static_cast<int32_t>(-std::lround(0.1 * m.Options.SFreq));
  const auto last = static_cast<int32_t>(std::lround(0.4 * m.Options.SFreq) - 1);
  TOutputFile file(path);
  TTagWriter w;
  WriteFileStart(w);
  w.BeginBlock(block::Meas);
  WriteMeasurementInfo(w, m);
  w.BeginBlock(block::ProcessedData);
  for (int k = 0; k < conditions; ++k) {
    WriteCondition(w, m, k, first, last);
    file.Write(w.Take());
  }
  w.EndBlock(block::ProcessedData);
  w.EndBlock(block::Meas);
  file.Write(w.Take());
  file.Commit();
}

}  // namespace fiffgen
