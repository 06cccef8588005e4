// The recording index's channels and raw data: the channel records and the
// rules that choose among them, the channel count and sampling frequency in
// force, projections, digitised points and transformations, the data buffers
// with their skips, and the end of the file.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fiff/codes.h"
#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"

namespace quorvel {

TChannelInfo TChannels::Info(TTagSource& source, size_t r) const {
  const TChannelRecord& record = Records[r];
  if (record.Whole) return ReadChannelInfo(source, record.Tag);
  TChannelInfo missing = TChannelInfo::Missing();
  missing.ScanNo = record.ScanNo;
  return missing;
}

double TChannels::AverageFactor(int64_t scanNo, int32_t tag) const {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (scanNo < std::numeric_limits<int32_t>::min() || scanNo > std::numeric_limits<int32_t>::max()) return kNaN;
  // The first factor of a later scan number, or of this one at tag or after
  // it: the one before it is the last of this scan number before tag.
  const TChannelFactor key{static_cast<int32_t>(scanNo), tag, 0.0f};
  const auto after = std::lower_bound(Factors.begin(), Factors.end(), key, [](const TChannelFactor& a, const TChannelFactor& b) {
    return a.ScanNo != b.ScanNo ? a.ScanNo < b.ScanNo : a.Tag < b.Tag;
  });
  if (after == Factors.begin() || std::prev(after)->ScanNo != key.ScanNo) return kNaN;
  return static_cast<double>(std::prev(after)->Factor);
}

int64_t TRawData::SamplesIn(int64_t bytes) const {
  if (bytes <= 0 || Channels <= 0) return 0;
  return bytes / (int64_t{Channels} * Width);
}

// --- what the walk sees ---

// The counts of the recording; elsewhere (a projection item, an HPI block)
// they describe their block.
void TRecordingIndex::TBuilder::SeeChannelCount(int32_t i) {
  if (!DescribesRecording()) return;
  CloseSet(i);
  FIndex.FChannelCounts.Add(i, FSource.TagInt(i).value());
}

void TRecordingIndex::TBuilder::SeeSamplingFrequency(int32_t i) {
  if (!DescribesRecording()) return;
  FIndex.FSamplingFrequencies.Add(i, FSource.TagFloat(i).value());
  FChannelState.SFreqSeen = true;
}

// A channel record that is not whole keeps its place among the channels (so
// later channels stay on their rows) with no values: NaN location and
// calibration, an empty name.
void TRecordingIndex::TBuilder::SeeChannel(int32_t i) {
  TChannels& channels = FIndex.FChannels;
  const auto record = static_cast<int32_t>(channels.Records.size());
  if (!WholeRecord(i, TChannelInfo::kBytes, "channel information")) {
    channels.Records.push_back({i, static_cast<int32_t>(channels.Taken.size()) + 1, false});
    channels.Taken.push_back(record);
    channels.Counted.push_back(record);
    return;
  }
  const TChannelInfo info = ReadChannelInfo(FSource, i);
  channels.Records.push_back({i, info.ScanNo, true});
  if (info.ScanNo > static_cast<int64_t>(channels.Taken.size())) channels.Taken.push_back(record);
  if (info.ScanNo > FChannelState.HighestScan) {
    FChannelState.HighestScan = info.ScanNo;
    channels.Counted.push_back(record);
  }
  float factor = static_cast<float>(info.UnitFactor());
  factor *= static_cast<float>(info.Cal);
  if (info.IsFieldInTesla()) factor *= 100.0f;
  channels.Factors.push_back({info.ScanNo, i, factor});
}

// Vectors count until the first sampling frequency.
void TRecordingIndex::TBuilder::SeeProjection(int32_t i) {
  if (FChannelState.SFreqSeen) return;
  const TTagEntry& e = FSource.Tag(i);
  // The values come before the matrix's three dimension words; only values
  // the file holds count.
  const int64_t values = std::clamp<int64_t>(int64_t{e.Size} / 4 - fifftype::MatrixTrailerBytes / 4, 0,
                                             FSource.DataBytesInFile(i) / 4);
  FIndex.FProjections.push_back({i, values, FChannelState.NameListSeen, FChannelState.NameTag});
  FChannelState.NameListSeen = false;
}

// Points count from the first HPI slopes on; a point that is not whole keeps
// its row, of NaN.
void TRecordingIndex::TBuilder::SeePoint(int32_t i) {
  if (!FChannelState.SlopesSeen) {
    ++FIndex.FPointsBeforeSlopes;
    return;
  }
  const bool whole = WholeRecord(i, TDigitizedPoint::kBytes, "digitised point");
  FIndex.FPoints.push_back({i, whole ? ReadDigitizedPoint(FSource, i) : TDigitizedPoint::Missing(), whole});
}

void TRecordingIndex::TBuilder::SeeTransformation(int32_t i) {
  if (WholeRecord(i, TCoordTrans::kBytes, "coordinate transformation")) {
    const TCoordTrans t = ReadCoordTrans(FSource, i);
    FIndex.FTransformations.push_back({i, t.From, t.To});
  }
}

void TRecordingIndex::TBuilder::SeeSkip(int32_t i) {
  FIndex.FRaw.LastSkipTag = i;
  FChannelState.SkipTags.push_back(i);
}

// --- what the walk settles ---

// The count the file gives for the recording where no tag gives one before:
// its first count, or the number of channel records taken.
void TRecordingIndex::TBuilder::FinishChannelCount() {
  if (!FIndex.FChannelCounts.Empty()) {
    FIndex.FDefaultChannelCount = FIndex.FChannelCounts.All().front().second;
  } else if (!FIndex.FChannels.Taken.empty()) {
    FIndex.FDefaultChannelCount = static_cast<int32_t>(FIndex.FChannels.Taken.size());
  }
}

// The first buffer gives the recording's channels, type and width; each later
// one must agree, and the first that does not (or that cannot be read as
// samples) is the problem of the raw data. The check needs the channel count
// in force at each buffer, which a count after them may decide.
void TRecordingIndex::TBuilder::CheckBuffers() {
  using TKind = TBufferProblem::TKind;
  TRawData& raw = FIndex.FRaw;
  for (size_t k = 0; k < raw.Buffers.size() && raw.Consistent(); ++k) {
    const int32_t i = raw.Buffers[k];
    const int32_t type = FSource.Tag(i).Type;
    const int32_t channels = FIndex.ChannelCountAt(i);
    const unsigned width = SampleBytes(type);
    const auto problem = [&](TKind kind) { raw.Problem = {kind, i, channels, type}; };
    if (channels <= 0) {
      problem(TKind::NoChannels);
    } else if (width == 0) {
      problem(TKind::UnknownSampleType);
    } else if (k == 0) {
      raw.Channels = channels;
      raw.SampleType = type;
      raw.Width = width;
      raw.SFreq = FIndex.SamplingFrequencyAt(i);
    } else if (type != raw.SampleType && !(width == 2 && raw.Width == 2)) {
      problem(TKind::OtherSampleType);
    } else if (channels != raw.Channels) {
      problem(TKind::OtherChannelCount);
    }
  }
}

// Calibration from the first records in file order, as far as they go.
void TRecordingIndex::TBuilder::FinishRaw() {
  TRawData& raw = FIndex.FRaw;
  if (!raw.HasData() || !raw.Consistent()) return;
  const TChannels& channels = FIndex.FChannels;
  const size_t n = std::min(static_cast<size_t>(raw.Channels), channels.Records.size());
  raw.Calibration.reserve(n);
  for (size_t k = 0; k < n; ++k) raw.Calibration.push_back(channels.Info(FSource, k).CalibrationFactor());
}

// The factors by scan number, each scan number's in file order, for halving.
void TRecordingIndex::TBuilder::FinishFactors() {
  std::vector<TChannelFactor>& factors = FIndex.FChannels.Factors;
  std::stable_sort(factors.begin(), factors.end(),
                   [](const TChannelFactor& a, const TChannelFactor& b) { return a.ScanNo < b.ScanNo; });
}

// A skip stands for buffers that were not stored: as many samples as the
// buffer after it holds (the one before it at the end), times its value.
// The samples before a skip are summed as the walk over the skips goes on,
// each buffer once, however many skips there are.
void TRecordingIndex::TBuilder::FinishSkips() {
  TRawData& raw = FIndex.FRaw;
  if (!raw.Consistent() || raw.Buffers.empty()) return;
  auto next = raw.Buffers.begin();
  int64_t before = 0;
  for (const int32_t skip : FChannelState.SkipTags) {
    for (; next != raw.Buffers.end() && *next < skip; ++next) before += raw.SamplesIn(FSource.DataBytesInFile(*next));
    const int32_t buffers = FSource.TagInt(skip).value();
    if (buffers <= 0) continue;
    const int32_t neighbour = next != raw.Buffers.end() ? *next : raw.Buffers.back();
    raw.Skips.push_back({skip, buffers, buffers * raw.SamplesIn(FSource.DataBytesInFile(neighbour)), before});
  }
  if (!raw.HasData()) return;
  // Skips before the first buffer move the recording's first sample on.
  for (const TRawData::TSkip& skip : raw.Skips) {
    if (skip.Tag < raw.Buffers.front()) raw.LeadingSkipSamples += skip.Missing;
  }
  raw.FirstSample = FIndex.FFirstSamples.At(raw.Buffers.front()).value_or(0) + raw.LeadingSkipSamples;
}

// Tags follow each other without gaps, so only the last one can run past the
// end of the file.
void TRecordingIndex::TBuilder::FindCutShort() {
  if (FSource.TagCount() == 0) return;
  const int32_t last = FSource.TagCount() - 1;
  const TTagEntry& e = FSource.Tag(last);
  const int64_t held = FSource.DataBytesInFile(last);
  if (held >= e.Size) return;
  FIndex.FCutShortTag = last;
  const std::string early = GroupedText(e.Size - held) + " bytes early";
  const TRawData& raw = FIndex.FRaw;
  if (e.Kind == kind::DataBuffer && raw.HasData() && raw.Consistent()) {
    const int64_t lost = raw.SamplesIn(e.Size) - raw.SamplesIn(held);
    Warn(TDamage::LastBufferCut, e.Position,
                         "the last data buffer (at byte " + std::to_string(e.Position) + ") ends " + early + ": " +
                             GroupedText(lost) + " samples of " +
                             std::to_string(raw.Channels) + " channels are missing");
  } else {
    Warn(TDamage::LastTagCut, e.Position,
                         "the last tag (kind " + std::to_string(e.Kind) + " at byte " + std::to_string(e.Position) +
                             ") ends " + early + ": only the bytes the file holds are read");
  }
}

}  // namespace quorvel
