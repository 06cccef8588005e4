// The channels and the measurement information block, with the optional
// parts real files carry: HPI measurements and results, projection items and
// a bad-channel list.
#include <cmath>
#include <cstdio>
#include <string>

#include "recording.h"

namespace fiffgen {

namespace {

// Filter edges written into every measurement information block, whatever the sampling frequency.
constexpr float kLowPass = 330.0f;
constexpr float kHighPass = 0.1f;
// 102 triplets of two gradiometers and one magnetometer make the 306 MEG channels of the planar
// layout.
constexpr int kPlanarTriplets = 102;
// 157 gradiometers plus 3 reference magnetometers give 160 channels in the axial layout, of which
// CountMeg counts 157.
constexpr int kAxialGradiometers = 157;
constexpr int kReferenceMagnetometers = 3;
// Four HPI coils, at HpiCoilFrequency's 293, 307, 321 and 335 Hz.
constexpr int kHpiCoils = 4;
constexpr int kHpiEpochSamples = 100;
constexpr int kLocationValues = 12;

// 'EEG %03d' gives 'EEG 007' for 7 and widens past 999 to 'EEG 1000', which --eeg allows.
TChannel MakeEeg(int number) {
  char name[24];
  std::snprintf(name, sizeof name, "EEG %03d", number);
  return {name, chkind::Eeg, coil::Eeg, unit::Volt, 1.0f, 1.0e-7f};
}

// Triplet k gets the two-digit group k / 4 + 1 and the position k % 4 + 1. For k = 5 that is 'MEG
// 022', with the channels 'MEG 0223', 'MEG 0222' and 'MEG 0221' in that order. Groups run from 01
// to 26; k = 101 ends at 'MEG 2621', so group 26 holds two triplets.
void AddPlanarMeg(std::vector<TChannel>& chans, int32_t magnetometer_coil) {
  for (int k = 0; k < kPlanarTriplets; ++k) {
    char base[24];
    std::snprintf(base, sizeof base, "MEG %02d%d", k / 4 + 1, k % 4 + 1);
    const std::string b = base;
    chans.push_back({b + "3", chkind::Meg, coil::Planar, unit::TeslaPerMetre, 1.0f, 1.627e-12f});
    chans.push_back({b + "2", chkind::Meg, coil::Planar, unit::TeslaPerMetre, 1.0f, 1.627e-12f});
    chans.push_back({b + "1", chkind::Meg, magnetometer_coil, unit::Tesla, 1.0f, 1.2e-14f});
  }
}

// A file converted from another system keeps its sensors in tesla: axial
// gradiometers measure a field difference, not a gradient.
void AddAxialMeg(std::vector<TChannel>& chans) {
  // The buffer is reused for every channel, and each push makes the channel's name from its
  // current contents.
  char name[24];
  for (int k = 1; k <= kAxialGradiometers; ++k) {
    std::snprintf(name, sizeof name, "MEG %03d", k);
    chans.push_back({name, chkind::Meg, coil::AxialGradiometer, unit::Tesla, 1.0f, 5.0e-16f});
  }
  for (int k = 1; k <= kReferenceMagnetometers; ++k) {
    std::snprintf(name, sizeof name, "REF %03d", k);
    chans.push_back({name, chkind::RefMeg, coil::ReferenceMagnetometer, unit::Tesla, 1.0f, 5.0e-16f});
  }
}

// Counts only chkind::Meg: 306 for the planar layout and 157 for the axial one, whose reference
// magnetometers are left out.
int CountMeg(const TMeasurement& m) {
  int n = 0;
  for (const TChannel& ch : m.Channels) n += ch.Kind == chkind::Meg;
  return n;
}

// Record fields in order: scan number c + 1 (counting from 1), the logical number, kind, range,
// calibration, coil, twelve location floats, unit, unit multiplier, and the name in a 16-byte
// field. Location j of channel c is 0.01 * ((7c + j) mod 13) - 0.06, which lies between -0.06 and
// 0.06; for channel 1, value 0 it is 0.01.
void WriteChannelInfo(TTagWriter& w, const TChannel& ch, int c, int32_t logical) {
  TData d;
  d.AddInt(c + 1).AddInt(logical).AddInt(ch.Kind).AddFloat(ch.Range).AddFloat(ch.Cal).AddInt(ch.Coil);
  for (int j = 0; j < kLocationValues; ++j) d.AddFloat(0.01f * static_cast<float>((c * 7 + j) % 13) - 0.06f);
  d.AddInt(ch.Unit).AddInt(0);  // unit multiplier: none
  d.AddText(ch.Name, 16);
  w.WriteTag(kind::ChInfo, type::ChInfoStruct, d);
}

// --- HPI ---

float HpiCoilFrequency(int coil) { return 293.0f + 14.0f * static_cast<float>(coil); }

// One row of 100 samples per MEG channel, each a sine at the coil's frequency whose amplitude
// grows with the channel: row c has amplitude 1e-12 * (c + 1). per_channel is reused first for the
// slopes, which cycle from 1e-11 to 5e-11 every 5 channels, then for the correlations, which run
// from 0.9 to 0.949 every 50.
void WriteHpiCoilMeasurement(TTagWriter& w, int coil, int meg, float sfreq) {
  std::vector<float> epoch;
  epoch.reserve(static_cast<size_t>(meg) * kHpiEpochSamples);
  for (int c = 0; c < meg; ++c) {
    for (int s = 0; s < kHpiEpochSamples; ++s) {
      epoch.push_back(static_cast<float>(1e-12 * (c + 1) * std::sin(2 * M_PI * HpiCoilFrequency(coil) * s / sfreq)));
    }
  }
  std::vector<float> per_channel(static_cast<size_t>(meg));
  w.BeginBlock(block::HpiCoil);
  w.WriteInt(kind::HpiCoilNo, coil + 1);
  w.WriteFloatMatrix(kind::Epoch, meg, kHpiEpochSamples, epoch);
  for (int c = 0; c < meg; ++c) per_channel[static_cast<size_t>(c)] = 1e-11f * static_cast<float>(c % 5 + 1);
  w.WriteFloats(kind::HpiSlopes, per_channel);
  for (int c = 0; c < meg; ++c) per_channel[static_cast<size_t>(c)] = 0.9f + 0.001f * static_cast<float>(c % 50);
  w.WriteFloats(kind::HpiCorrCoeff, per_channel);
  w.WriteFloat(kind::HpiCoilFreq, HpiCoilFrequency(coil));
  w.EndBlock(block::HpiCoil);
}

// The HPI measurement counts its own channels (the MEG channels only) and
// its own samples, unlike the recording around it.
void WriteHpiMeasurement(TTagWriter& w, const TMeasurement& m) {
  const int meg = CountMeg(m);
  w.BeginBlock(block::HpiMeas);
  w.WriteFloat(kind::SFreq, m.Options.SFreq);
  w.WriteInt(kind::NChan, meg);
  w.WriteInt(kind::Nave, 1);
  w.WriteInt(kind::HpiNCoil, kHpiCoils);
  w.WriteInt(kind::FirstSample, 0);
  w.WriteInt(kind::LastSample, kHpiEpochSamples - 1);
  for (int coil = 0; coil < kHpiCoils; ++coil) WriteHpiCoilMeasurement(w, coil, meg, m.Options.SFreq);
  w.EndBlock(block::HpiMeas);
}

// Writes the source and target frames, the rotation row by row, the translation, then the inverse.
// rotation[j * 3 + i] with j as the inner loop reads column i, so the transpose comes out row by
// row, and the inverse translation is minus the transposed rotation times move. Its first value is
// -(0.99 * 0.002 + 0.1 * -0.01 + 0 * 0.04) = -0.00098.
void WriteDeviceToHead(TTagWriter& w) {
  TData d;
  d.AddInt(code::FrameDevice).AddInt(code::FrameHead);
  const float rotation[9] = {0.99f, -0.1f, 0.0f, 0.1f, 0.99f, 0.0f, 0.0f, 0.0f, 1.0f};
  const float move[3] = {0.002f, -0.01f, 0.04f};
  for (float v : rotation) d.AddFloat(v);
  for (float v : move) d.AddFloat(v);
  for (int i = 0; i < 3; ++i) {  // the inverse: the transposed rotation, and the move turned back
    for (int j = 0; j < 3; ++j) d.AddFloat(rotation[j * 3 + i]);
  }
  for (int i = 0; i < 3; ++i) {
    float v = 0;
    for (int j = 0; j < 3; ++j) v -= rotation[j * 3 + i] * move[j];
    d.AddFloat(v);
  }
  w.WriteTag(kind::CoordTrans, type::CoordTransStruct, d);
}

// Four HPI points numbered 1 to 4, on a circle of radius 0.05 at height 0.04 and 1.5 radians
// apart; the same numbers serve as the digitization order and as the coils used. The moments
// matrix has one row per coil with 1e-8, 2e-8 and 3e-8, and the device-to-head transform closes
// the block.
void WriteHpiResult(TTagWriter& w) {
  w.BeginBlock(block::HpiResult);
  std::vector<int32_t> order;
  for (int coil = 0; coil < kHpiCoils; ++coil) {
    TData point;
    point.AddInt(code::PointHpi).AddInt(coil + 1);
    point.AddFloat(0.05f * std::cos(1.5f * static_cast<float>(coil))).AddFloat(0.05f * std::sin(1.5f * static_cast<float>(coil)));
    point.AddFloat(0.04f);
    w.WriteTag(kind::DigPoint, type::DigPointStruct, point);
    order.push_back(coil + 1);
  }
  w.WriteInts(kind::HpiDigitizationOrder, order);
  w.WriteInts(kind::HpiCoilsUsed, order);
  std::vector<float> moments;
  for (int i = 0; i < kHpiCoils * 3; ++i) moments.push_back(1e-8f * static_cast<float>(i % 3 + 1));
  w.WriteFloatMatrix(kind::HpiCoilMoments, kHpiCoils, 3, moments);
  w.WriteFloats(kind::HpiFitGoodness, std::vector<float>(kHpiCoils, 0.995f));
  w.WriteFloat(kind::HpiFitGoodLimit, 0.98f);
  w.WriteFloat(kind::HpiFitDistLimit, 0.005f);
  w.WriteInt(kind::HpiFitAccept, 1);
  WriteDeviceToHead(w);
  w.EndBlock(block::HpiResult);
}

// EventBits for coil n are 256 << n twice, with zeros between: 256 for coil 0 and 2048 for coil 3.
// 'STI201' is named whether or not such a stimulus channel exists.
void WriteHpiSubsystem(TTagWriter& w) {
  w.BeginBlock(block::HpiSubsystem);
  w.WriteInt(kind::HpiNCoil, kHpiCoils);
  w.WriteText(kind::EventChannel, "STI201");
  for (int coil = 0; coil < kHpiCoils; ++coil) {
    w.BeginBlock(block::HpiCoil);
    w.WriteInts(kind::EventBits, {256 << coil, 0, 256 << coil, 0});
    w.EndBlock(block::HpiCoil);
  }
  w.EndBlock(block::HpiSubsystem);
}

// --- Projections ---

struct TProjectionGroup {
  const char* Label;
  std::vector<std::string> Names;
};

// Groups come in the fixed order planar, magnetometer, axial, EEG, and empty ones are dropped.
// Planar with EEG gives three items (204, 102 and the EEG count), and axial with --eeg 0 gives
// one. Any MEG coil other than planar or axial gradiometer, so any --mag-coil value, lands in the
// magnetometer group; reference and stimulus channels go into none.
std::vector<TProjectionGroup> ProjectionGroups(const TMeasurement& m) {
  TProjectionGroup planar{"planar", {}}, magnetometer{"magnetometer", {}}, axial{"axial", {}}, eeg{"eeg", {}};
  for (const TChannel& ch : m.Channels) {
    if (ch.Kind == chkind::Eeg) eeg.Names.push_back(ch.Name);
    if (ch.Kind != chkind::Meg) continue;
    if (ch.Coil == coil::Planar) planar.Names.push_back(ch.Name);
    else if (ch.Coil == coil::AxialGradiometer) axial.Names.push_back(ch.Name);
    else magnetometer.Names.push_back(ch.Name);
  }
  std::vector<TProjectionGroup> groups;
  for (TProjectionGroup* g : {&planar, &magnetometer, &axial, &eeg}) {
    if (!g->Names.empty()) groups.push_back(*g);
  }
  return groups;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : ":") + n;
  return joined;
}

// One item per sensor group, each with one unit vector over its channels.
void WriteProjections(TTagWriter& w, const TMeasurement& m) {
  w.BeginBlock(block::Proj);
  int item = 0;
  for (const TProjectionGroup& g : ProjectionGroups(m)) {
    const auto n = static_cast<int32_t>(g.Names.size());
    std::vector<float> vector;
    double norm = 0;
    // The sum of squares of cos(0.37 j + item), so the division below gives the vector unit
    // length. item shifts the phase so that each group's vector differs.
    for (int j = 0; j < n; ++j) norm += std::pow(std::cos(0.37 * j + item), 2);
    for (int j = 0; j < n; ++j) vector.push_back(static_cast<float>(std::cos(0.37 * j + item) / std::sqrt(norm)));
    w.BeginBlock(block::ProjItem);
    w.WriteInt(kind::NChan, n);
    w.WriteText(kind::ProjItemChNameList, JoinNames(g.Names));
    w.WriteText(kind::Name, std::string(g.Label) + "-PCA-01");
    w.WriteInt(kind::ProjItemKind, code::ProjItemField);
    w.WriteFloat(kind::ProjItemTime, 0.0f);
    w.WriteInt(kind::ProjItemNVec, 1);
    w.WriteFloatMatrix(kind::ProjItemVectors, 1, n, vector);
    w.EndBlock(block::ProjItem);
    ++item;
  }
  w.EndBlock(block::Proj);
}

// Five ints: the file version, two fixed words, the given seconds, and 0. The file identifier
// passes the measurement date, and processing records pass their own dates.
TData Identifier(int32_t seconds) {
  TData id;
  id.AddInt(code::FileVersion).AddInt(0x0001A2B3).AddInt(0x00C4D5E6).AddInt(seconds).AddInt(0);
  return id;
}

// The record of each processing step, as Maxwell filtering leaves them: the
// step's own identifier and date, its settings, and for the first a
// cross-talk correction block with a date of its own again.
void WriteProcessingHistory(TTagWriter& w) {
  // Two records: step 0 is dated kProcessingDateSeconds and step 1 an hour later, with Sss jobs 4
  // and 5. Only the first holds the cross-talk block, dated 86400 s before its record.
  w.BeginBlock(block::ProcessingHistory);
  for (int32_t step = 0; step < 2; ++step) {
    const int32_t date = kProcessingDateSeconds + 3600 * step;
    w.BeginBlock(block::ProcessingRecord);
    w.WriteTag(kind::BlockId, type::IdStruct, Identifier(date));
    w.WriteInts(kind::MeasDate, {date, 0});
    w.WriteText(kind::Experimenter, "operator");
    w.WriteText(kind::Creator, "fiffgen processing step " + std::to_string(step + 1));
    w.BeginBlock(block::SssInfo);
    w.WriteInt(kind::SssJob, 4 + step);
    w.WriteInt(kind::SssFrame, 4);
    w.WriteFloats(kind::SssOrigin, {0.0f, 0.0f, 0.04f});
    w.WriteInt(kind::SssOrderIn, 8);
    w.WriteInt(kind::SssOrderOut, 3);
    w.WriteInt(kind::SssMagnetometers, 306);
    w.WriteInt(kind::SssNFree, 80);
    w.WriteFloat(kind::HpiFitGoodLimit, 0.98f);
    w.WriteFloat(kind::HpiFitDistLimit, 0.005f);
    w.EndBlock(block::SssInfo);
    if (step == 0) {
      w.BeginBlock(block::ChannelDecoupler);
      w.WriteTag(kind::BlockId, type::IdStruct, Identifier(date - 86400));
      w.WriteInts(kind::MeasDate, {date - 86400, 0});
      w.WriteText(kind::Creator, "fiffgen cross-talk");
      w.EndBlock(block::ChannelDecoupler);
    }
    w.EndBlock(block::ProcessingRecord);
  }
  w.EndBlock(block::ProcessingHistory);
}

void WriteBadChannels(TTagWriter& w, const std::vector<std::string>& bads) {
  w.BeginBlock(block::BadChannels);
  w.WriteText(kind::ChNameList, JoinNames(bads));
  w.EndBlock(block::BadChannels);
}

}  // namespace

// Channels come in the order MEG (with the axial references), EEG, stimulus. FirstStim is the
// index of the first stimulus channel: 366 for planar with 60 EEG, 220 for axial. Without --stim,
// the one channel 'STI 014' is added, and every stimulus channel is built with StimCal.
TMeasurement MakeMeasurement(const TMeasurementOptions& options) {
  TMeasurement m{options, {}};
  if (options.Meg == TMegSystem::Planar) AddPlanarMeg(m.Channels, options.MagnetometerCoil);
  else AddAxialMeg(m.Channels);
  for (int k = 1; k <= options.Eeg; ++k) m.Channels.push_back(MakeEeg(k));
  m.FirstStim = static_cast<int>(m.Channels.size());
  const std::vector<std::string> stim = options.StimChannels.empty() ? std::vector<std::string>{"STI 014"}
                                                                     : options.StimChannels;
  for (const std::string& name : stim) {
    m.Channels.push_back({name, chkind::Stim, coil::None, unit::Volt, 1.0f, options.StimCal});
  }
  return m;
}

// k counts stimulus channels from 0 and s is the sample. Pulses return before the channel rules
// below, so every stimulus channel carries the same pulses. For s = 1003, 1003 % 500 = 3 < 5, so
// the code is 1 + 2 % 5 = 3.
int64_t StimCode(TTriggerPattern pattern, int k, int64_t s) {
  if (pattern == TTriggerPattern::Pulses) return s % 500 < 5 ? 1 + (s / 500) % 5 : 0;
  // Channels with (k / 2) % 2 = 1, which are k = 2, 3, 6, 7 and so on, read time 13 samples later,
  // so their codes come 13 samples early.
  const int64_t t = s + ((k / 2) % 2) * 13;
  const int64_t q = t % 120, n = t / 120;
  int64_t code = 0;
  // Within each 120-sample cycle, q = 25 on channel 0 gives 5, just after the 3 of samples 20 to
  // 24.
  if (q < 6) code = 1 + n % 5;
  else if (q >= 20 && q < 25) code = 3;
  else if (q >= 25 && q < 30) code = 5;  // a step up from 3
  else if (q >= 30 && q < 34) code = 2;  // a step down, not to 0
  else if (q >= 40 && q < 43) code = 6 + n % 3;
  else if (q >= 60 && q < 62) code = 12;
  else if (q >= 64 && q < 70) code = 4;
  else if (pattern == TTriggerPattern::Adjacent && q == 100) code = 9;
  else if (pattern == TTriggerPattern::Adjacent && q > 100 && q < 104) code = 10;
  // Odd stimulus channels add 8 to non-zero codes, so 5 becomes 13 on channel 1.
  if (code != 0) code += (k % 2) * 8;
  // Every non-zero code drops by 32768: 3 becomes -32765, whose 16-bit form has bit 15 set.
  if (code != 0 && pattern == TTriggerPattern::Negative) code -= 32768;
  return code;
}

// Stimulus channels named through --stim take the digits their name ends in, so 'STI101' gives
// 101. A name without trailing digits, every other channel, and the default 'STI 014' keep c + 1.
int32_t LogicalNumber(const TMeasurement& m, int c) {
  const TChannel& ch = m.Channels[static_cast<size_t>(c)];
  if (ch.Kind != chkind::Stim || m.Options.StimChannels.empty()) return c + 1;
  size_t digits = ch.Name.size();
  while (digits > 0 && ch.Name[digits - 1] >= '0' && ch.Name[digits - 1] <= '9') --digits;
  return digits < ch.Name.size() ? std::stoi(ch.Name.substr(digits)) : c + 1;
}

// Stimulus channels return their code divided by channel.Cal * Range. Every other channel is 10 *
// (c + 1) plus a sine of c % 17 + 1 Hz, with amplitude 800 for EEG and 2000 otherwise, so channel
// 0 at sample 0 is 10.
double Waveform(const TMeasurement& m, int c, int64_t s) {
  const TChannel& channel = m.Channels[static_cast<size_t>(c)];
  if (channel.Kind == chkind::Stim) {
    const double code = static_cast<double>(StimCode(m.Options.Triggers, c - m.FirstStim, s));
    return code / (static_cast<double>(channel.Cal) * channel.Range);
  }
  const double sfreq = m.Options.SFreq;
  const double t = static_cast<double>(s) / sfreq;
  const double freq = 1.0 + c % 17;
  const double amp = channel.Kind == chkind::Eeg ? 800.0 : 2000.0;
  // Offsets differ per channel and their byte pairs differ too.
  return 10.0 * (c + 1) + amp * std::sin(2 * M_PI * freq * t);
}

// Every file starts with the identifier dated kMeasDateSeconds, then NoPosition for both the
// directory pointer and the free list.
void WriteFileStart(TTagWriter& w) {
  w.WriteTag(kind::FileId, type::IdStruct, Identifier(kMeasDateSeconds));
  w.WriteInt(kind::DirPointer, code::NoPosition);
  w.WriteInt(kind::FreeList, code::NoPosition);
}

// Order inside the block: the HPI measurement and result, the channel count for the planar layout,
// sampling frequency, filters, date, experimenter, the channel records, the channel count for the
// axial layout, then projections, bad channels, the HPI subsystem and the history, each written
// only when asked for.
void WriteMeasurementInfo(TTagWriter& w, const TMeasurement& m) {
  const auto nchan = static_cast<int32_t>(m.Channels.size());
  // A file converted from another system gives its channel count after the
  // channel records.
  const bool count_after_channels = m.Options.Meg == TMegSystem::Axial;
  w.BeginBlock(block::MeasInfo);
  if (m.Options.Hpi) {
    WriteHpiMeasurement(w, m);
    WriteHpiResult(w);
  }
  if (!count_after_channels) w.WriteInt(kind::NChan, nchan);
  w.WriteFloat(kind::SFreq, m.Options.SFreq);
  w.WriteFloat(kind::LowPass, kLowPass);
  w.WriteFloat(kind::HighPass, kHighPass);
  if (m.Options.DateSecondsOnly) {
    w.WriteInt(kind::MeasDate, kMeasDateSeconds);
  } else {
    w.WriteInts(kind::MeasDate, {kMeasDateSeconds, kMeasDateMicroseconds});
  }
  w.WriteText(kind::Experimenter, "operator");
  for (int c = 0; c < nchan; ++c) WriteChannelInfo(w, m.Channels[static_cast<size_t>(c)], c, LogicalNumber(m, c));
  if (count_after_channels) w.WriteInt(kind::NChan, nchan);
  if (m.Options.Projections) WriteProjections(w, m);
  if (!m.Options.Bads.empty()) WriteBadChannels(w, m.Options.Bads);
  if (m.Options.Hpi) WriteHpiSubsystem(w);
  if (m.Options.History) WriteProcessingHistory(w);
  w.EndBlock(block::MeasInfo);
}

}  // namespace fiffgen
