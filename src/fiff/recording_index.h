#pragma once
// The recording index: what a FIFF file holds, decided once, in one walk over
// its tags. Which channel records count, the channel count and sampling
// frequency in force, the data buffers, points, transformations, projections,
// averages with their time rules, BEM surfaces, MRI slices, dates, examinee and
// bad channels: every command reads them here (the summary, the conversion's
// steps, the tag listing's decoding, the images), so no rule about the file is
// decided twice. The index holds positions, counts, small records and the
// problems it found (recording_topics.h), never what an output can take:
// samples, epochs, matrices and pixels are read by whoever writes them.
#include <cstdint>
#include <string>
#include <vector>

#include "fiff/recording_topics.h"
#include "fiff/tag_source.h"
#include "platform/warnings.h"

namespace quorvel {

class TRecordingIndex {
 public:
  // Walks the source's tag table once. The source stays the caller's; the
  // index reads through it only while it is built.
  explicit TRecordingIndex(TTagSource& source);

  const std::string& FileName() const { return FFileName; }
  // The file's path as messages show it.
  std::string ShownName() const;
  int64_t FileSize() const { return FFileSize; }

  // The blocks, and the innermost block each tag lies in (-1: top level).
  const std::vector<TBlock>& Blocks() const { return FBlocks; }
  int32_t BlockOf(int32_t tag) const { return FBlockOfTag[static_cast<size_t>(tag)]; }

  // The channel count and sampling frequency in force at a tag.
  const TValuesInForce<int32_t>& ChannelCounts() const { return FChannelCounts; }
  const TValuesInForce<double>& SamplingFrequencies() const { return FSamplingFrequencies; }
  // The channel count at a tag: the last count of the recording before it;
  // before the first, the first; where the file gives none, the number of
  // channel records taken (1 without any).
  int32_t ChannelCountAt(int32_t tag) const { return FChannelCounts.At(tag).value_or(FDefaultChannelCount); }
  double SamplingFrequencyAt(int32_t tag) const { return FSamplingFrequencies.At(tag).value_or(1.0); }
  // The timing of averaged data in force at a tag: the first and last
  // sample, the sampling frequency and the time of the first sample.
  TAverageTiming AverageTimingAt(int32_t tag) const;

  const TChannels& Channels() const { return FChannels; }
  const TRawData& Raw() const { return FRaw; }
  // The digitised points after the first HPI slopes (points before it do not count).
  const std::vector<TPointRecord>& Points() const { return FPoints; }
  // The digitised points before the first HPI slopes, which are not taken.
  int64_t PointsBeforeSlopes() const { return FPointsBeforeSlopes; }
  // Every coordinate transformation, in file order.
  const std::vector<TTransformation>& Transformations() const { return FTransformations; }
  const std::vector<TProjection>& Projections() const { return FProjections; }
  const TAverages& Averages() const { return FAverages; }
  // The comment (a condition's name) and the number of averages of an
  // average's evoked block and aspect; kNoTag where there is none.
  int32_t CommentTagOf(const TAverage& average) const;
  int32_t CountTagOf(const TAverage& average) const;
  const TBem& Bem() const { return FBem; }
  const TMri& Mri() const { return FMri; }
  const TSubject& Subject() const { return FSubject; }
  // The bad-channel tags (kind 220), in file order, and the bad channels a
  // name list gives.
  const std::vector<int32_t>& BadChannelTags() const { return FBadChannelTags; }
  const TBadChannels& BadChannelNames() const { return FBad; }
  // The annotations, the first event list (of an events block) and the
  // identifiers of the measurement.
  const TAnnotationTags& Annotations() const { return FAnnotations; }
  int32_t EventListTag() const { return FEventListTag; }
  const TIdentifierTags& Identifiers() const { return FIdentifiers; }
  // Whether tag i holds the recording's measurement date: a date at top
  // level or directly in the measurement's blocks.
  bool IsMeasurementDate(int32_t tag) const;
  // Whether tag i holds a date at all, the recording's or that of a block
  // of another kind (a processing step's, say).
  bool HoldsDate(int32_t tag) const;

  // The last tag when the end of the file cuts it short (its data run past
  // the end), else kNoTag.
  int32_t CutShortTag() const { return FCutShortTag; }
  // What could not be read of the file: the walk's warnings, then the index's.
  const TWarnings& Warnings() const { return FWarnings; }

 private:
  class TBuilder;
  friend class TBuilder;

  std::string FFileName;
  int64_t FFileSize = 0;
  std::vector<TBlock> FBlocks;
  std::vector<int32_t> FBlockOfTag;
  TValuesInForce<int32_t> FChannelCounts;
  int32_t FDefaultChannelCount = 1;
  TValuesInForce<double> FSamplingFrequencies;
  TValuesInForce<int32_t> FFirstSamples;
  TValuesInForce<int32_t> FLastSamples;
  TValuesInForce<double> FFirstTimes;
  TChannels FChannels;
  TRawData FRaw;
  std::vector<TPointRecord> FPoints;
  int64_t FPointsBeforeSlopes = 0;
  std::vector<TTransformation> FTransformations;
  std::vector<TProjection> FProjections;
  TAverages FAverages;
  TBem FBem;
  TMri FMri;
  TSubject FSubject;
  std::vector<int32_t> FDateTags;
  std::vector<int32_t> FBadChannelTags;
  TBadChannels FBad;
  TAnnotationTags FAnnotations;
  int32_t FEventListTag = kNoTag;
  TIdentifierTags FIdentifiers;
  int32_t FCutShortTag = kNoTag;
  TWarnings FWarnings;
};

}  // namespace quorvel
