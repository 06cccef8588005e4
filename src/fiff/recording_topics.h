#pragma once
// What the recording index finds in a FIFF file, topic by topic: small
// records of positions, counts and the problems found, never samples or
// matrices. Each is filled by one walk over the tags (recording_index.h); the
// summary, the tag listing, the conversion and the images read them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fiff/records.h"

namespace quorvel {

inline constexpr int32_t kNoTag = -1;

// A block of the file, from its block start tag to its block end tag.
struct TBlock {
  int32_t Kind = 0;
  int32_t StartTag = kNoTag;
  int32_t EndTag = kNoTag;  // none when the file ends first
  int32_t Parent = -1;      // the block it lies in; -1 at top level
  // The tags directly in it that the averages in it refer to.
  int32_t Comment = kNoTag;  // its first comment
  int32_t Nave = kNoTag;     // its first number of averages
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

// --- channels ---

// One channel information record: its tag and scan number. Its values are
// read from the tag when they are needed (TChannels::Info), so a file of a
// million records costs a few bytes each here.
struct TChannelRecord {
  int32_t Tag = kNoTag;
  // The record's scan number; for one that is not whole, its place among the
  // channels taken, counted from 1.
  int32_t ScanNo = 0;
  // Whether its tag holds the whole record; when not, its values are
  // missing: NaN where a number stands, an empty name.
  bool Whole = true;
};

// The factor of averaged data that a channel record gives its scan number.
struct TChannelFactor {
  int32_t ScanNo = 0;
  int32_t Tag = kNoTag;
  float Factor = 0.0f;
};

// The channel records and the rules that choose among them. A file may
// repeat its channel information (a second set numbered from 1 again), so
// which records stand for the recording's channels is decided by rule; the
// rules differ on purpose and each has its users.
struct TChannels {
  // Every channel record, in file order.
  std::vector<TChannelRecord> Records;
  // Taken (the channel information and names converted): a record is taken
  // when its scan number exceeds the number of records taken before it, so a
  // repeated set is not taken twice while scan numbers 1, 2, 5 all are.
  std::vector<int32_t> Taken;
  // Counted (the summary's channel counts): a record is counted when its
  // scan number exceeds every scan number counted before it.
  std::vector<int32_t> Counted;
  // Calibrated: the first records in file order, one per channel of the
  // recording; see TRawData::Calibration.

  // The values of record r, read from its tag through source.
  TChannelInfo Info(TTagSource& source, size_t r) const;

  // The factor of averaged data for a scan number, as the records before tag
  // give it: unit factor x calibration (x 100 for the fine coils), in single
  // precision, the last record of that scan number winning; NaN when none.
  // Found by halving, so a value of each of a million averages costs little.
  double AverageFactor(int64_t scanNo, int32_t tag) const;

  // The factor each whole record gives, by scan number and then tag.
  std::vector<TChannelFactor> Factors;
};

// --- raw data ---

// The first data buffer that does not agree with the ones before it or
// cannot be read as samples, and why.
struct TBufferProblem {
  enum class TKind {
    None,
    NoChannels,         // the channel count in force is not positive
    UnknownSampleType,  // a data type whose samples have no known width
    OtherSampleType,    // another sample type than the first buffer's
    OtherChannelCount,  // another channel count than the first buffer's
  };
  TKind Kind = TKind::None;
  int32_t Tag = kNoTag;
  int32_t Channels = 0;  // the channel count in force at the buffer
  int32_t Type = 0;      // the buffer's data type
};

// The raw data buffers (kind 300) and what they need to be stored.
struct TRawData {
  std::vector<int32_t> Buffers;     // their tags, in file order
  // As the first buffer gives them, where it can be read as samples.
  int32_t Channels = 1;             // the channel count at the buffers
  int32_t SampleType = 0;           // the buffers' data type
  unsigned Width = 2;               // bytes per sample
  double SFreq = 1.0;               // the sampling frequency at the first buffer (1 when none)
  TBufferProblem Problem;
  // One factor per channel from the first records in file order: unit factor
  // x range x calibration. Holds no more than the records give: the channels
  // past its end have no factor (NaN in the calibration vector), so a
  // channel count far beyond the records costs no memory here.
  std::vector<double> Calibration;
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
  // The sample number of the first buffer's first sample, in the recording's
  // own count: its first-sample tag (0 without one) and the samples of the
  // skips before the first buffer.
  int64_t FirstSample = 0;
  // Of those, the samples of the skips before the first buffer.
  int64_t LeadingSkipSamples = 0;
  // The files of a split recording it continues in and comes from, as the
  // first reference of each role names them; empty when none.
  std::string NextFile;
  std::string PreviousFile;

  bool HasData() const { return !Buffers.empty(); }
  // Whether every buffer can be read as samples of one type and channel count.
  bool Consistent() const { return Problem.Kind == TBufferProblem::TKind::None; }
  // Whole samples per channel in bytes of sample data.
  int64_t SamplesIn(int64_t bytes) const;
};

// --- projections, points, transformations ---

// A projection vector (kind 3415) before the first sampling frequency.
struct TProjection {
  int32_t Tag = kNoTag;
  int64_t Values = 0;           // the singles before its trailer that the file holds
  bool AfterNameList = false;   // a channel name list came since the vector before it
  int32_t NameTag = kNoTag;     // the last name or comment tag before it
};

struct TPointRecord {
  int32_t Tag = kNoTag;
  TDigitizedPoint Point;
  bool Whole = true;  // the tag holds the whole record; else the point's values are NaN
};

// A whole coordinate transformation: its tag and frames; its values are read
// from the tag when they are written (ReadCoordTrans), so a file of a
// million transformations costs a few bytes each here.
struct TTransformation {
  int32_t Tag = kNoTag;
  int32_t From = 0;  // frame::
  int32_t To = 0;
};

// --- averages ---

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

  // The values the file holds of it: 16-bit values after the offset and
  // scale, or singles, as far as the file reaches.
  int64_t Held(const TTagSource& source) const;
};

// One averaged response: a set of per-channel tags, or one matrix of all its
// channels (one condition of an evoked block). Its columns are the channels,
// then the time of each row. A few words each: a file may hold a million.
struct TAverage {
  bool Matrix = false;
  int32_t Channels = 0;  // the data columns; the time column follows them
  int64_t Rows = 0;
  int32_t TimingTag = kNoTag;  // the tag at which it is complete: the timing in force there is its
  // Per-channel form: the channels given, in column order, from
  // TAverages::Given.
  int32_t FirstGiven = 0;
  int32_t GivenCount = 0;
  int32_t MatrixTag = kNoTag;  // matrix form: channels x rows singles, a channel after another
  // The evoked block and the aspect it lies in (-1: none), whose comment and
  // number of averages it takes.
  int32_t EvokedBlock = -1;
  int32_t AspectBlock = -1;
};

// The first matrix-form average whose tag does not hold what it declares.
struct TAverageProblem {
  enum class TKind {
    None,
    NotSingles,            // a matrix of another type than singles
    NoRoomForDimensions,   // fewer bytes than its dimension words
    CutShort,              // the end of the file cuts it short
    NotTwoDimensions,      // it declares another number of dimensions
    CountsDoNotFill,       // its samples x channels do not fill its values
    TimesWithoutChannels,  // samples of no channel
    OtherChannelCount,     // another channel count than the one in force
    TooManyChannels,       // no room for the time column after its channels
  };
  TKind Kind = TKind::None;
  int32_t Tag = kNoTag;
  int32_t Type = 0;
  int32_t Size = 0;
  int32_t Dimensions = 0;
  int32_t Samples = 0;
  int32_t Channels = 0;       // what its dimensions declare
  int32_t CountInForce = 0;   // the channel count in force at it
  int64_t ValueBytes = 0;     // its bytes before the dimension words
};

struct TAverages {
  std::vector<TAverage> List;
  // The channels the per-channel averages were given, each average's in a row.
  std::vector<TAveragedChannel> Given;
  std::span<const TAveragedChannel> GivenOf(const TAverage& average) const {
    return {Given.data() + average.FirstGiven, static_cast<size_t>(average.GivenCount)};
  }
  TAverageProblem Problem;
  // The values of per-channel averages that the file does not hold (channels
  // that did not come), which are completed with NaN; counted up to the
  // largest 64-bit count.
  int64_t MissingValues = 0;
};

// --- BEM model ---

// A part of a BEM model: a surface's nodes, triangles or normals (3 values
// each), or the potential matrix.
struct TBemPart {
  int32_t Tag = kNoTag;
  int32_t Kind = 0;
  int32_t Rows = 0;
  int32_t Columns = 0;
  int32_t Surface = 0;  // the surface block it lies in, counted from 1 in file order; 0 for none
};

// The first BEM part whose tag does not hold what it declares.
struct TBemProblem {
  enum class TKind {
    None,
    NoRoomForDimensions,    // fewer bytes than its dimension words
    CutShort,               // the end of the file cuts it short
    NegativeDimensions,     // the potential matrix declares negative dimensions
    DimensionsExceedValues, // the potential matrix declares more values than it holds
  };
  TKind Kind = TKind::None;
  int32_t Tag = kNoTag;
  int32_t PartKind = 0;
  int32_t Size = 0;
  int64_t Held = 0;       // the bytes the file holds of it
  int32_t Rows = 0;
  int32_t Columns = 0;
  int64_t Values = 0;     // the values it holds
};

struct TBem {
  std::vector<TBemPart> Parts;  // in file order, those whose tags hold what they declare
  int32_t SurfaceCount = 0;     // the surface blocks
  TBemProblem Problem;
};

// --- MRI ---

// One MRI slice (a pixel-data tag) and the width and height the images take
// for it: the latest tags before it, 1 x 1 when none came.
struct TMriSlice {
  int32_t Tag = kNoTag;
  int32_t Width = 1;
  int32_t Height = 1;
  bool CutShort = false;  // its pixels run past the end of its tag (and maybe of the file)
};

// Why slices that agree in size cannot form a volume.
struct TVolumeProblem {
  enum class TKind {
    None,
    SlicesTooSmall,  // the tags hold fewer bytes than the volume's slices have pixels
    PastTheEnd,      // the slices run past the end of the file
  };
  TKind Kind = TKind::None;
  int32_t FirstTag = kNoTag;
  int32_t SliceBytes = 0;     // the size of the first slice's tag
  int64_t MissingBytes = 0;   // the bytes past the end of the file
};

struct TMri {
  std::vector<TMriSlice> Slices;
  // The volume: slices of the width and height met before the first slice
  // (a negative one counting as 0), one page per slice, when all slice tags
  // have the size of the first.
  int32_t VolumeWidth = 0;
  int32_t VolumeHeight = 0;
  bool SizesAgree = true;
  TVolumeProblem Problem;
  // The slice-to-MRI transformations, indexes into TRecordingIndex::Transformations.
  std::vector<int32_t> SliceTransformations;
};

// --- subject, dates, bad channels ---

// A date of the recording: seconds after 1970-01-01 00:00 UTC, and the
// microseconds where its tag holds them (0 where it holds the seconds alone).
struct TMeasurementDate {
  int32_t Tag = kNoTag;
  int32_t Seconds = 0;
  int32_t Microseconds = 0;
};

// What a tag says of the person measured, or who measured: a birth day (a
// Julian day), a sex or hand code, or the experimenter, whose text stays in
// its tag until it is shown (a name can be long, and a file may hold many).
struct TPersonFact {
  enum class TKind : uint8_t { BirthDay, Sex, Hand, Experimenter };
  TKind Kind = TKind::BirthDay;
  int32_t Tag = kNoTag;
  int32_t Value = 0;  // the Julian day or the code; 0 for the experimenter
};

// The subject and the measurement, decoded once: every date of the
// recording and every fact of the person, each in file order, and the tags
// of the names (the last of each kind wins). How each reader words them is
// written side by side in subject_texts.h.
struct TSubject {
  std::vector<TMeasurementDate> Dates;
  std::vector<TPersonFact> Facts;
  int32_t FirstName = kNoTag;
  int32_t MiddleName = kNoTag;
  int32_t LastName = kNoTag;

  // The value of the last fact of a kind; none where the file gives none.
  std::optional<int32_t> Last(TPersonFact::TKind kind) const {
    for (auto f = Facts.rbegin(); f != Facts.rend(); ++f) {
      if (f->Kind == kind) return f->Value;
    }
    return std::nullopt;
  }
};

// The annotations of the recording (the first annotations block): the tags
// of their onsets, ends and labels, and of the time their onsets count from.
struct TAnnotationTags {
  int32_t Onsets = kNoTag;
  int32_t Ends = kNoTag;
  int32_t Labels = kNoTag;
  int32_t Origin = kNoTag;  // a measurement-date kind in doubles (seconds, microseconds) or one double
};

// The identifiers a measurement is known by, as later analysis software
// chooses among them: the measurement information's parent and own block
// identifiers, the measurement block's own and its parent's, then the file's.
struct TIdentifierTags {
  int32_t InfoParent = kNoTag;
  int32_t Info = kNoTag;
  int32_t Meas = kNoTag;
  int32_t MeasParent = kNoTag;
  int32_t File = kNoTag;
  // The first of them the file holds whole; kNoTag when none.
  int32_t Chosen() const;
};

// The bad channels a list of names gives (as later analysis software writes
// them), and where they stand among the channels taken, counted from 1. The
// names are kept end to end in one text: a damaged list of a million
// one-letter names costs a few bytes each.
struct TBadChannels {
  std::string Joined;                  // the names, one after another
  std::vector<uint32_t> Ends;          // where each name ends in Joined
  std::vector<int32_t> NamePositions;  // the channels taken that they name, in order, each once

  size_t NameCount() const { return Ends.size(); }
  std::string_view Name(size_t k) const {
    const uint32_t begin = k == 0 ? 0 : Ends[k - 1];
    return std::string_view(Joined).substr(begin, Ends[k] - begin);
  }
  void AddName(std::string_view name) {
    Joined += name;
    Ends.push_back(static_cast<uint32_t>(Joined.size()));
  }
};

}  // namespace quorvel
