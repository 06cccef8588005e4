#pragma once
// The recording index: what a FIFF file holds, decided once, in one walk over
// its tags. Which channel records count, the channel count and sampling
// frequency in force, the data buffers, points, transformations, projections,
// averages with their time rules, BEM surfaces, MRI slices, dates, examinee and
// bad channels: every command reads them here (the summary, the conversion's
// steps, the tag listing's decoding, the images), so no rule about the file is
// decided twice. The index holds positions, counts and small records only:
// samples, epochs, matrices and pixels are read by whoever writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fiff/records.h"
#include "fiff/tag_source.h"

namespace quorvel {

inline constexpr int32_t kNoTag = -1;

// A block of the file, from its block start tag to its block end tag.
struct TBlock {
  int32_t Kind = 0;
  int32_t StartTag = kNoTag;
  int32_t EndTag = kNoTag;  // none when the file ends first
  int32_t Parent = -1;      // the block it lies in; -1 at top level
};

// Values of one tag kind that hold from their tag on, until the next tag of
// their kind.
template <typename T>
class TValuesInForce {
 public:
  void Add(int32_t tag, T value) { FValues.emplace_back(tag, value); }
  // The value of the last tag of the kind before tag; none before the first.
  std::optional<T> At(int32_t tag) const {
    std::optional<T> value;
    for (size_t lo = 0, hi = FValues.size(); lo < hi;) {
      const size_t mid = (lo + hi) / 2;
      if (FValues[mid].first < tag) {
        value = FValues[mid].second;
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return value;
  }
  bool Empty() const { return FValues.empty(); }
  const std::vector<std::pair<int32_t, T>>& All() const { return FValues; }

 private:
  std::vector<std::pair<int32_t, T>> FValues;  // (tag, value) in file order
};

// One channel information record and its tag.
struct TChannelRecord {
  int32_t Tag = kNoTag;
  TChannelInfo Info;
};

// The channel records and the rules that choose among them. A file may
// repeat its channel information (a second set numbered from 1 again), so
// which records stand for the recording's channels is decided by rule; the
// rules differ on purpose and each has its users.
struct TChannels {
  // Every channel record, in file order.
  std::vector<TChannelRecord> Records;
  // Taken (the MAT variables "ChInform" and "ChanName"): a record is taken
  // when its scan number exceeds the number of records taken before it, so a
  // repeated set is not taken twice while scan numbers 1, 2, 5 all are.
  std::vector<int32_t> Taken;
  // Counted (the summary's channel counts): a record is counted when its
  // scan number exceeds every scan number counted before it.
  std::vector<int32_t> Counted;
  // Calibrated ("CalXRnge"): the first records in file order, one per
  // channel of the recording; see TRawData::Calibration.

  // The factor of averaged data for a scan number, as the records before tag
  // give it: unit factor x calibration (x 100 for the fine coils), in single
  // precision, the last record of that scan number winning; NaN when none.
  double AverageFactor(int64_t scanNo, int32_t tag) const;

  // Per scan number, the (tag, factor) of each record giving it.
  std::unordered_map<int32_t, std::vector<std::pair<int32_t, float>>> FactorsByScan;
};

// The raw data buffers (kind 300) and what they need to be stored.
struct TRawData {
  std::vector<int32_t> Buffers;     // their tags, in file order
  int32_t Channels = 1;             // the channel count at the buffers
  int32_t SampleType = 0;           // the buffers' data type
  unsigned Width = 2;               // bytes per sample
  double SFreq = 1.0;               // the sampling frequency at the first buffer (1 when none)
  // One factor per channel from the first records in file order: unit factor
  // x range x calibration. Holds no more than the records give: the channels
  // past its end have no factor (NaN in the calibration vector), so a
  // channel count far beyond the records costs no memory here.
  std::vector<double> Calibration;
  // Why the samples cannot be stored faithfully; empty when they can.
  std::string Refusal;
  // For the summary: the first non-zero low-pass and high-pass frequencies,
  // and the last data skip.
  double LowPass = 0.0;
  double HighPass = 0.0;
  int32_t LastSkipTag = kNoTag;
  // The data skips: buffers that were not stored, as samples missing per
  // channel after the samples the buffers before the skip hold.
  struct TSkip {
    int32_t Tag = kNoTag;
    int32_t Buffers = 0;
    int64_t Missing = 0;
    int64_t After = 0;
  };
  std::vector<TSkip> Skips;
  // The file the recording continues in (a split recording); empty when none.
  std::string NextFile;

  bool HasData() const { return !Buffers.empty(); }
  // Whole samples per channel in bytes of sample data.
  int64_t SamplesIn(int64_t bytes) const;
};

// How the time of each sample of an average is found: from the first sample
// when the last sample lies after it, else from the time of the first sample.
struct TAverageTiming {
  int32_t FirstSample = 0;
  int32_t LastSample = 0;
  double SFreq = 1.0;
  double FirstTime = 0.0;
  // The time of sample j in milliseconds.
  double At(int64_t j) const;
};

// One averaged channel given by its own tag.
struct TAveragedChannel {
  int32_t Tag = kNoTag;
  bool ShortForm = false;  // offset, scale and 16-bit values; else singles
};

// One averaged response: a set of per-channel tags, or one matrix of all its
// channels (one condition of an evoked block).
struct TAverage {
  bool Matrix = false;
  int32_t Channels = 0;  // the data columns; the time column follows them
  int64_t Rows = 0;
  TAverageTiming Timing;                // in force when the average is complete
  std::vector<TAveragedChannel> Given;  // per-channel form: the channels given, in column order
  int32_t MatrixTag = kNoTag;           // matrix form: channels x rows singles, a channel after another
  // The evoked block and the aspect it lies in (-1: none), and their comment
  // and number of averages.
  int32_t EvokedBlock = -1;
  int32_t AspectBlock = -1;
  int32_t CommentTag = kNoTag;
  int32_t CountTag = kNoTag;
};

struct TAverages {
  std::vector<TAverage> List;
  // Why the averages cannot be converted; empty when they can.
  std::string Refusal;
};

// A part of a BEM model: a surface's nodes, triangles or normals (3 values
// each), or the potential matrix.
struct TBemPart {
  int32_t Tag = kNoTag;
  int32_t Kind = 0;
  int32_t Rows = 0;
  int32_t Columns = 0;
  int32_t Surface = 0;  // the surface block it lies in, counted from 1 in file order; 0 for none
};

struct TBem {
  std::vector<TBemPart> Parts;  // in file order
  int32_t SurfaceCount = 0;     // the surface blocks
  std::string Refusal;
};

// The bad channels a list of names gives (as later analysis software writes
// them), and where each stands among the channels taken, counted from 1.
struct TBadChannels {
  std::vector<std::string> Names;
  std::vector<int32_t> NamePositions;
};

// One MRI slice (a pixel-data tag) and the width and height the images take
// for it: the latest tags before it, 1 x 1 when none came.
struct TMriSlice {
  int32_t Tag = kNoTag;
  int32_t Width = 1;
  int32_t Height = 1;
  bool CutShort = false;  // its pixels run past the end of the file
};

struct TMri {
  std::vector<TMriSlice> Slices;
  // The volume: slices of the width and height met before the first slice
  // (a negative one counting as 0), one page per slice, when all slice tags
  // have the size of the first.
  int32_t VolumeWidth = 0;
  int32_t VolumeHeight = 0;
  bool SizesAgree = true;
  // Why the slices cannot form a volume although they agree in size (slices
  // larger than their tags, or far past the end of the file); empty when they can.
  std::string Mismatch;
  // The slice-to-MRI transformations, indexes into TRecordingIndex::Transformations.
  std::vector<int32_t> SliceTransformations;
};

// The subject and the measurement: which tags hold them (the last of each
// kind wins).
struct TSubject {
  std::vector<int32_t> Dates;  // the recording's measurement-date tags, in file order
  int32_t FirstName = kNoTag;
  int32_t MiddleName = kNoTag;
  int32_t LastName = kNoTag;
  int32_t BirthDay = kNoTag;
  int32_t Sex = kNoTag;
};

struct TPointRecord {
  int32_t Tag = kNoTag;
  TDigitizedPoint Point;
};

struct TTransformation {
  int32_t Tag = kNoTag;
  TCoordTrans Trans;
};

// A projection vector (kind 3415) before the first sampling frequency.
struct TProjection {
  int32_t Tag = kNoTag;
  int64_t Values = 0;           // the singles before its trailer that the file holds
  bool AfterNameList = false;   // a channel name list came since the vector before it
  int32_t NameTag = kNoTag;     // the last name or comment tag before it
};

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
  const TBem& Bem() const { return FBem; }
  const TMri& Mri() const { return FMri; }
  const TSubject& Subject() const { return FSubject; }
  // The bad-channel tags (kind 220), in file order, and the bad channels a
  // name list gives.
  const std::vector<int32_t>& BadChannelTags() const { return FBadChannelTags; }
  const TBadChannels& BadChannelNames() const { return FBad; }
  // Whether tag i holds the recording's measurement date: a date at top
  // level or directly in the measurement's blocks.
  bool IsMeasurementDate(int32_t tag) const;
  // Whether tag i holds a date at all, the recording's or that of a block
  // of another kind (a processing step's, say).
  bool HoldsDate(int32_t tag) const;

  // The last tag when the end of the file cuts it short (its data run past
  // the end), else kNoTag.
  int32_t CutShortTag() const { return FCutShortTag; }
  // What the walk over the tags could not read, one message each naming the
  // file and the byte.
  const std::vector<std::string>& Warnings() const { return FWarnings; }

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
  int32_t FCutShortTag = kNoTag;
  std::vector<std::string> FWarnings;
};

}  // namespace quorvel
