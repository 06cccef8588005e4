// The recording index's averaged responses: sets of per-channel tags (closed
// by the next count, the HPI results or the file's end) and matrices of all
// channels inside evoked blocks, each with the time rule in force.
#include <algorithm>
#include <limits>

#include "fiff/codes.h"
#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

namespace {

// An average's columns are its channels and then the time of each row: a
// channel count leaves room for the time column only below the largest 32-bit
// count.
bool RoomForTimeColumn(int64_t channels) { return channels + 1 <= std::numeric_limits<int32_t>::max(); }

}  // namespace

int64_t TAveragedChannel::Held(const TTagSource& source) const {
  const int64_t bytes = source.DataBytesInFile(Tag);
  return ShortForm ? (bytes >= 8 ? (bytes - 8) / 2 : 0) : bytes / 4;
}

double TAverageTiming::At(int64_t j) const {
  const auto s = static_cast<double>(j);
  if (LastSample > FirstSample) return (FirstSample + s) / SFreq * 1000;
  return (s / SFreq + FirstTime) * 1000;
}

void TRecordingIndex::TBuilder::SeeAverage(int32_t i) {
  const TTagEntry& e = FSource.Tag(i);
  if (fifftype::IsMatrix(e.Type)) {
    // Only the conditions of an evoked block; the HPI coil signals stored
    // in the same form elsewhere are not averages.
    if (FWalk.OpenEvoked.empty()) return;
    CloseSet(i);
    SeeMatrixEpoch(i);
    return;
  }
  TAverageState& state = FAverageState;
  const int32_t channels = AveragedChannelCount(i);
  if (state.PerChannelEnded || channels <= 0 || !RoomForTimeColumn(channels)) return;
  const TAveragedChannel given{i, state.AveSamples == 0};
  // A tag's values always fit a 32-bit count.
  const int64_t held = given.Held(FSource);
  std::vector<TAveragedChannel>& pool = FIndex.FAverages.Given;
  if (!state.SetOpen) {
    state.SetOpen = true;
    state.Set = TAverage{};
    state.Set.Channels = channels;
    state.Set.Rows = held;
    state.Set.FirstGiven = static_cast<int32_t>(pool.size());
    PlaceAverage(state.Set);
  }
  AddMissingValues(state.Set.Rows - std::min(held, state.Set.Rows));
  pool.push_back(given);
  if (++state.Set.GivenCount == state.Set.Channels) CloseSet(i + 1);
}

// The HPI results end the per-channel averages; matrix-form ones follow them
// in the files that store them.
void TRecordingIndex::TBuilder::EndPerChannelAverages(int32_t i) {
  CloseSet(i);
  FAverageState.PerChannelEnded = true;
}

// The channel count of averaged data at tag i: the recording's count in
// force, or where the file gives none, the channel records taken so far.
int32_t TRecordingIndex::TBuilder::AveragedChannelCount(int32_t i) const {
  return FIndex.FChannelCounts.At(i).value_or(static_cast<int32_t>(FIndex.FChannels.Taken.size()));
}

// Where an average belongs: its evoked block and aspect, whose comment and
// number of averages it takes when the walk is done.
void TRecordingIndex::TBuilder::PlaceAverage(TAverage& average) const {
  average.EvokedBlock = InnermostOpen(block::Evoked);
  average.AspectBlock = InnermostOpen(block::Aspect);
}

void TRecordingIndex::TBuilder::CloseSet(int32_t tag) {
  TAverageState& state = FAverageState;
  if (!state.SetOpen) return;
  state.SetOpen = false;
  AddMissingValues((state.Set.Channels - int64_t{state.Set.GivenCount}) * state.Set.Rows);
  state.Set.TimingTag = tag;
  FIndex.FAverages.List.push_back(state.Set);
}

// Counted without overflow: a count of channels and samples taken from a
// damaged file can be absurd.
void TRecordingIndex::TBuilder::AddMissingValues(int64_t values) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t& missing = FIndex.FAverages.MissingValues;
  missing = values > kMax - missing ? kMax : missing + values;
}

// A matrix-form average: channels x samples singles stored a channel after
// another, then the trailer (samples, channels, 2), checked against its
// type, its size and the channel count in force. The first that does not
// hold what it declares is the averages' problem; it is not listed.
void TRecordingIndex::TBuilder::SeeMatrixEpoch(int32_t i) {
  using TKind = TAverageProblem::TKind;
  TAverages& averages = FIndex.FAverages;
  const TTagEntry& e = FSource.Tag(i);
  TAverageProblem found{.Tag = i, .Type = e.Type, .Size = e.Size, .CountInForce = AveragedChannelCount(i)};
  const auto problem = [&](TKind kind) {
    if (averages.Problem.Kind != TKind::None) return;
    found.Kind = kind;
    averages.Problem = found;
  };
  if (e.Type != fifftype::FloatMatrix) return problem(TKind::NotSingles);
  if (e.Size < fifftype::MatrixTrailerBytes) return problem(TKind::NoRoomForDimensions);
  if (FSource.DataBytesInFile(i) < e.Size) return problem(TKind::CutShort);
  FSource.SetPosition(FSource.DataPosition(i) + e.Size - fifftype::MatrixTrailerBytes);
  found.Samples = FSource.ReadInt();
  found.Channels = FSource.ReadInt();
  found.Dimensions = FSource.ReadInt();
  found.ValueBytes = int64_t{e.Size} - fifftype::MatrixTrailerBytes;
  if (found.Dimensions != 2) return problem(TKind::NotTwoDimensions);
  // In 64 unsigned bits: two counts of up to 2^31 - 1 and four bytes each.
  if (found.Samples < 0 || found.Channels < 0 ||
      uint64_t(found.Samples) * uint64_t(found.Channels) * 4 != uint64_t(found.ValueBytes)) {
    return problem(TKind::CountsDoNotFill);
  }
  if (found.Channels == 0 && found.Samples > 0) return problem(TKind::TimesWithoutChannels);
  if (found.Channels != found.CountInForce) return problem(TKind::OtherChannelCount);
  if (!RoomForTimeColumn(found.Channels)) return problem(TKind::TooManyChannels);
  TAverage average;
  average.Matrix = true;
  average.Channels = found.Channels;
  average.Rows = found.Samples;
  average.TimingTag = i;
  average.MatrixTag = i;
  PlaceAverage(average);
  averages.List.push_back(average);
}

void TRecordingIndex::TBuilder::ReserveAverages() {
  size_t tags = 0;
  for (int32_t i = 0; i < FSource.TagCount(); ++i) tags += FSource.Tag(i).Kind == kind::AveData ? 1 : 0;
  FIndex.FAverages.List.reserve(tags);
  FIndex.FAverages.Given.reserve(tags);
}

}  // namespace quorvel
