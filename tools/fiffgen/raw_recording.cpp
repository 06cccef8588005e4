// Raw recordings: data buffers of one second each in one of four sample
// types, with an optional data skip, annotations, and a split into several
// files that name each other.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "recording.h"

namespace fiffgen {

namespace {

constexpr int64_t kTagHeaderBytes = 16;
constexpr int64_t kIntTagBytes = kTagHeaderBytes + 4;
constexpr int64_t kClosingBytes = 2 * kIntTagBytes;  // the ends of the raw data and measurement blocks
// 32-bit samples hold a thousand steps per 16-bit step, so that their values
// need more than 16 bits; the calibration shrinks to match.
constexpr double kInt32Scale = 1000;

int32_t BufferType(TSampleType t) {
  switch (t) {
    case TSampleType::Int16: return type::Short;
    case TSampleType::Int32: return type::Int;
    case TSampleType::Float: return type::Float;
    case TSampleType::Double: return type::Double;
  }
  return type::Short;
}

int64_t SampleBytes(TSampleType t) {
  switch (t) {
    case TSampleType::Int16: return 2;
    case TSampleType::Int32: case TSampleType::Float: return 4;
    case TSampleType::Double: return 8;
  }
  return 2;
}

// The buffers in file order; a skip leaves out the samples of SkipCount
// buffers before buffer SkipBefore.
struct TBufferPlan {
  int64_t Buffers = 0;
  int64_t PerBuffer = 0;
  int64_t SkipBefore = -1;
  int32_t SkipCount = 0;

  int64_t FirstSampleOf(int64_t b) const {
    const bool after_skip = SkipBefore >= 0 && b >= SkipBefore;
    return (b + (after_skip ? SkipCount : 0)) * PerBuffer;
  }
  int64_t TotalSamples() const { return FirstSampleOf(Buffers - 1) + PerBuffer; }
};

// Three annotations spread over the recording, with the origin time that
// makes their onsets relative to the measurement date.
void WriteAnnotations(TTagWriter& w, double seconds) {
  const std::vector<float> onsets = {static_cast<float>(0.1 * seconds), static_cast<float>(0.4 * seconds),
                                     static_cast<float>(0.7 * seconds)};
  const std::vector<float> durations = {static_cast<float>(0.2 * seconds), 0.0f, static_cast<float>(0.1 * seconds)};
  std::vector<float> ends;
  for (size_t i = 0; i < onsets.size(); ++i) ends.push_back(onsets[i] + durations[i]);
  w.BeginBlock(block::Annotations);
  w.WriteFloats(kind::AnnotationOnsets, onsets);
  w.WriteFloats(kind::AnnotationEnds, ends);
  w.WriteText(kind::Comment, "stimulus:response:BAD_movement");
  w.WriteDoubles(kind::MeasDate, {kMeasDateSeconds, kMeasDateMicroseconds});
  w.EndBlock(block::Annotations);
}

// OUTPUT.fif, OUTPUT-1.fif, ...; OUTPUT.fif.gz, OUTPUT-1.fif.gz, ...
// The stimulus channel's pulses as an event list: the sample where each
// begins, the value before (0) and the pulse's value.
void WriteEvents(TTagWriter& w, int64_t samples) {
  std::vector<int32_t> events;
  for (int64_t s = 0; s < samples; s += 500) {
    for (const int64_t v : {s, int64_t{0}, 1 + (s / 500) % 5}) events.push_back(static_cast<int32_t>(v));
  }
  w.BeginBlock(block::MneEvents);
  w.WriteInts(kind::MneEventList, events);
  w.EndBlock(block::MneEvents);
}

std::string PartPath(const std::string& path, int part) {
  if (part == 0) return path;
  for (const std::string ending : {".fif.gz", ".fif"}) {
    if (path.size() > ending.size() && path.ends_with(ending)) {
      return path.substr(0, path.size() - ending.size()) + "-" + std::to_string(part) + ending;
    }
  }
  return path + "-" + std::to_string(part);
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

void WriteReference(TTagWriter& w, int32_t role, const std::string& path, int part) {
  w.BeginBlock(block::Ref);
  w.WriteInt(kind::RefRole, role);
  w.WriteText(kind::RefFileName, BaseName(path));
  w.WriteInt(kind::RefFileNum, part);
  w.EndBlock(block::Ref);
}

class TRawWriter {
 public:
  TRawWriter(const std::string& path, TMeasurement m, const TRawOptions& options)
      : FPath(path), FMeasurement(std::move(m)), FOptions(options) {
    ScaleCalibrations();
    FPlan.PerBuffer = std::lround(FMeasurement.Options.SFreq);
    FPlan.SkipCount = options.SkipBuffers;
    FPlan.Buffers = CountBuffers();
    if (FPlan.SkipCount > 0) {
      FPlan.Buffers = std::max<int64_t>(FPlan.Buffers, 2);  // a skip lies between two buffers
      FPlan.SkipBefore = std::max<int64_t>(1, FPlan.Buffers / 2);
    }
  }

  std::vector<std::string> Write() {
    int part = 0;
    int64_t in_part = 0;
    auto file = StartPart(part, 0);
    for (int64_t b = 0; b < FPlan.Buffers; ++b) {
      const int64_t skip_bytes = b == FPlan.SkipBefore ? kIntTagBytes : 0;
      if (in_part > 0 && FOptions.SplitSize > 0 &&
          file->Size() + skip_bytes + BufferTagBytes() + ReferenceBytes(part + 1) + kClosingBytes >
              FOptions.SplitSize) {
        FinishPart(*file, part, /*has_next=*/true);
        file = StartPart(++part, b);
        in_part = 0;
      }
      TTagWriter w;
      if (b == FPlan.SkipBefore) w.WriteInt(kind::DataSkip, FPlan.SkipCount);
      w.WriteTag(kind::DataBuffer, BufferType(FOptions.SampleType), MakeBuffer(FPlan.FirstSampleOf(b)));
      file->Write(w.Take());
      ++in_part;
    }
    FinishPart(*file, part, /*has_next=*/false);
    return FWritten;
  }

 private:
  // 32-bit samples are the 16-bit values in finer steps; the stimulus
  // channel keeps its whole-number codes.
  void ScaleCalibrations() {
    FScales.assign(FMeasurement.Channels.size(), 1.0);
    if (FOptions.SampleType != TSampleType::Int32) return;
    for (size_t c = 0; c < FMeasurement.Channels.size(); ++c) {
      TChannel& ch = FMeasurement.Channels[c];
      if (ch.Kind == chkind::Stim) continue;
      FScales[c] = kInt32Scale;
      ch.Cal = static_cast<float>(ch.Cal / kInt32Scale);
    }
  }

  int64_t BufferTagBytes() const {
    return kTagHeaderBytes + FPlan.PerBuffer * static_cast<int64_t>(FMeasurement.Channels.size()) *
                                 SampleBytes(FOptions.SampleType);
  }

  // Whole seconds, or the fewest buffers that make a file of the size asked.
  int64_t CountBuffers() const {
    if (FOptions.Bytes < 0) return static_cast<int64_t>(std::ceil(FOptions.Seconds));
    const int64_t skip_bytes = FPlan.SkipCount > 0 ? kIntTagBytes : 0;
    const int64_t fixed = static_cast<int64_t>(Header(0, 0).size()) + skip_bytes + kClosingBytes;
    const int64_t tag = BufferTagBytes();
    return std::max<int64_t>(1, (FOptions.Bytes - fixed + tag - 1) / tag);
  }

  // Everything before the first buffer of a part: the measurement
  // information again, and for a later part its first sample and the file
  // before it.
  std::vector<uint8_t> Header(int part, int64_t first_sample) const {
    TTagWriter w;
    WriteFileStart(w);
    w.BeginBlock(block::Meas);
    WriteMeasurementInfo(w, FMeasurement);
    if (FOptions.Annotations) {
      WriteAnnotations(w, static_cast<double>(FPlan.TotalSamples()) / FMeasurement.Options.SFreq);
    }
    if (FOptions.Events) WriteEvents(w, FPlan.TotalSamples());
    w.BeginBlock(block::RawData);
    if (part > 0) {
      w.WriteInt(kind::FirstSample, static_cast<int32_t>(first_sample));
      WriteReference(w, code::RolePreviousFile, PartPath(FPath, part - 1), part - 1);
    }
    return w.Take();
  }

  std::unique_ptr<TOutputFile> StartPart(int part, int64_t first_buffer) {
    auto file = std::make_unique<TOutputFile>(PartPath(FPath, part));
    // A skip at the start of a part counts from the sample after the part
    // before.
    const int64_t first_sample = first_buffer == 0 ? 0 : FPlan.FirstSampleOf(first_buffer - 1) + FPlan.PerBuffer;
    file->Write(Header(part, first_sample));
    return file;
  }

  int64_t ReferenceBytes(int part) const {
    TTagWriter w;
    WriteReference(w, code::RoleNextFile, PartPath(FPath, part), part);
    return static_cast<int64_t>(w.Size());
  }

  void FinishPart(TOutputFile& file, int part, bool has_next) {
    TTagWriter w;
    if (has_next) WriteReference(w, code::RoleNextFile, PartPath(FPath, part + 1), part + 1);
    w.EndBlock(block::RawData);
    w.EndBlock(block::Meas);
    file.Write(w.Take());
    file.Commit();
    FWritten.push_back(PartPath(FPath, part));
  }

  TData MakeBuffer(int64_t first_sample) const {
    const int nchan = static_cast<int>(FMeasurement.Channels.size());
    TData d;
    d.Reserve(static_cast<size_t>(BufferTagBytes() - kTagHeaderBytes));
    for (int64_t s = first_sample; s < first_sample + FPlan.PerBuffer; ++s) {
      for (int c = 0; c < nchan; ++c) {
        const double v = Waveform(FMeasurement, c, s);
        switch (FOptions.SampleType) {
          case TSampleType::Int16: d.AddShort(static_cast<int16_t>(std::lround(v))); break;
          case TSampleType::Int32:
            d.AddInt(static_cast<int32_t>(std::lround(v * FScales[static_cast<size_t>(c)])));
            break;
          case TSampleType::Float: d.AddFloat(static_cast<float>(v)); break;
          case TSampleType::Double: d.AddDouble(v); break;
        }
      }
    }
    return d;
  }

  std::string FPath;
  TMeasurement FMeasurement;
  TRawOptions FOptions;
  std::vector<double> FScales;
  TBufferPlan FPlan;
  std::vector<std::string> FWritten;
};

}  // namespace

std::vector<std::string> WriteRawRecording(const std::string& path, TMeasurement m, const TRawOptions& options) {
  return TRawWriter(path, std::move(m), options).Write();
}

}  // namespace fiffgen
