#pragma once
// What fiffgen writes: the channels and measurement information that every
// file of a recording repeats, and the three kinds of file (raw recordings,
// averaged responses, BEM models).
#include <cstdint>
#include <string>
#include <vector>

#include "tag_writer.h"

namespace fiffgen {

// The measurement date, 2004-10-20 18:40:00 UTC, in seconds and microseconds.
inline constexpr int32_t kMeasDateSeconds = 1098330000 - 32400;
inline constexpr int32_t kMeasDateMicroseconds = 0;
// The processing history's steps ran years later: the first on 2016-05-12
// 22:56:33 UTC, the next an hour after.
inline constexpr int32_t kProcessingDateSeconds = 1463093793;

enum class TMegSystem {
  Planar,  // 204 planar gradiometers and 102 magnetometers
  Axial,   // another system's file converted to FIFF: axial gradiometers and reference magnetometers in tesla
};

enum class TSampleType { Int16, Int32, Float, Double };

// What the stimulus channels carry.
enum class TTriggerPattern {
  Pulses,    // a pulse of 5 samples every 500 samples, codes 1 to 5
  Steps,     // every 120 samples: pulses of 2 to 6 samples and several codes, a step up from one code to
             // another and a step down to a code other than 0; a code at the first sample
  Adjacent,  // Steps, and in every cycle two steps up on neighbouring samples
  Negative,  // Steps with bit 15 set in every code other than 0: negative 16-bit values
};

struct TMeasurementOptions {
  int Eeg = 60;
  float SFreq = 1000;
  TMegSystem Meg = TMegSystem::Planar;
  int32_t MagnetometerCoil = 3022;
  bool Projections = false;
  bool Hpi = false;
  std::vector<std::string> Bads;
  // The date as the seconds alone, one integer, as older converters write it.
  bool DateSecondsOnly = false;
  // A processing history of two records, each with its own dates.
  bool History = false;
  // The stimulus channels (--stim), after all others; none named: one, "STI 014".
  std::vector<std::string> StimChannels;
  float StimCal = 1.0f;
  TTriggerPattern Triggers = TTriggerPattern::Pulses;
};

struct TRawOptions {
  double Seconds = 10;
  int64_t Bytes = -1;  // instead of seconds when not negative
  TSampleType SampleType = TSampleType::Int16;
  bool Annotations = false;
  bool Events = false;
  int32_t SkipBuffers = 0;
  int64_t SplitSize = 0;  // 0: one file
};

struct TChannel {
  std::string Name;
  int32_t Kind;
  int32_t Coil;
  int32_t Unit;
  float Range;
  float Cal;
};

// The channels and options a recording's measurement information comes from.
struct TMeasurement {
  TMeasurementOptions Options;
  std::vector<TChannel> Channels;
  int FirstStim = 0;  // the first stimulus channel
};

TMeasurement MakeMeasurement(const TMeasurementOptions& options);

// Channel c's value at sample s in units of its calibration: a per-channel
// offset and frequency, or the stimulus channel's codes.
double Waveform(const TMeasurement& m, int c, int64_t s);
// A stimulus channel's code at sample s; k counts the stimulus channels.
// Odd channels add 8 to their codes, and channels 2 and 3 (of every four)
// run 13 samples ahead: channels 0 and 1 step on the same samples to other
// codes, channel 4 repeats channel 0.
int64_t StimCode(TTriggerPattern pattern, int k, int64_t s);
// Channel c's logical number: for stimulus channels named on the command
// line, the number their name ends in (STI101: 101, STI 014: 14); else its
// position, counted from 1.
int32_t LogicalNumber(const TMeasurement& m, int c);

// The file identifier, the directory pointer and the free list.
void WriteFileStart(TTagWriter& w);
void WriteMeasurementInfo(TTagWriter& w, const TMeasurement& m);

// A raw recording, as one file or as a split set; returns the names of the
// files written.
std::vector<std::string> WriteRawRecording(const std::string& path, TMeasurement m, const TRawOptions& options);
void WriteAveragedFile(const std::string& path, const TMeasurement& m, int conditions);
void WriteBemFile(const std::string& path, int surfaces, bool solution);

}  // namespace fiffgen
