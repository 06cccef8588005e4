#include "fiff/recording_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"
#include "platform/output_file.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMaxColumns = std::numeric_limits<int32_t>::max();
// A MAT element's size word is a signed 32-bit count of the bytes after its
// 8-byte tag; a 2-D element spends 56 of them before its data.
constexpr int64_t kMaxMatrixDataBytes = std::numeric_limits<int32_t>::max() - 56;
// A measurement date is its first integer, the seconds (microseconds may follow).
constexpr int64_t kDateBytes = 4;
// No list of channel names comes near this.
constexpr int64_t kMaxNameListBytes = int64_t{1} << 20;

bool IsBemPart(int32_t k) {
  return k == kind::BemNodes || k == kind::BemTriangles || k == kind::BemNormals || k == kind::BemPotSolution;
}

const char* BemWhat(int32_t k) {
  switch (k) {
    case kind::BemNodes: return "the BEM node tag";
    case kind::BemTriangles: return "the BEM triangle tag";
    case kind::BemNormals: return "the BEM normal tag";
    default: return "the BEM potential matrix";
  }
}

// Per block: the tags directly in it that other content refers to.
struct TBlockTags {
  int32_t Comment = kNoTag;   // its first comment
  int32_t Nave = kNoTag;      // its first number of averages
  int32_t RefRole = 0;        // a file reference's role
  int32_t RefName = kNoTag;   // a file reference's name
  int32_t Surface = 0;        // a BEM surface's number, from 1
};

}  // namespace

// ---------------------------------------------------------------------------

double TChannels::AverageFactor(int64_t scanNo, int32_t tag) const {
  if (scanNo < std::numeric_limits<int32_t>::min() || scanNo > std::numeric_limits<int32_t>::max()) return kNaN;
  const auto found = FactorsByScan.find(static_cast<int32_t>(scanNo));
  if (found == FactorsByScan.end()) return kNaN;
  double factor = kNaN;
  for (const auto& [at, value] : found->second) {
    if (at >= tag) break;
    factor = static_cast<double>(value);
  }
  return factor;
}

int64_t TRawData::SamplesIn(int64_t bytes) const {
  if (bytes <= 0 || Channels <= 0) return 0;
  return bytes / (int64_t{Channels} * Width);
}

double TAverageTiming::At(int64_t j) const {
  const auto s = static_cast<double>(j);
  if (LastSample > FirstSample) return (FirstSample + s) / SFreq * 1000;
  return (s / SFreq + FirstTime) * 1000;
}

TAverageTiming TRecordingIndex::AverageTimingAt(int32_t tag) const {
  TAverageTiming t;
  t.FirstSample = FFirstSamples.At(tag).value_or(0);
  t.LastSample = FLastSamples.At(tag).value_or(0);
  t.SFreq = SamplingFrequencyAt(tag);
  t.FirstTime = FFirstTimes.At(tag).value_or(0.0);
  return t;
}

std::string TRecordingIndex::ShownName() const { return ShownPath(FFileName); }

bool TRecordingIndex::IsMeasurementDate(int32_t tag) const {
  return std::binary_search(FSubject.Dates.begin(), FSubject.Dates.end(), tag);
}

bool TRecordingIndex::HoldsDate(int32_t tag) const {
  return std::binary_search(FDateTags.begin(), FDateTags.end(), tag);
}

// ---------------------------------------------------------------------------

// The one walk. Each kind of content keeps the state its rules need; what a
// later tag decides (the end of an average, the channel count the records
// make) is settled when the walk ends.
class TRecordingIndex::TBuilder {
 public:
  TBuilder(TRecordingIndex& index, TTagSource& source) : X(index), S(source) {}

  void Run() {
    X.FFileName = S.FileName();
    X.FFileSize = S.StreamSize();
    X.FWarnings = S.Warnings();
    X.FBlockOfTag.reserve(static_cast<size_t>(S.TagCount()));
    for (int32_t i = 0; i < S.TagCount(); ++i) See(i);
    CloseSet(S.TagCount());
    FinishChannelCount();
    CheckBuffers();
    FinishRaw();
    FinishAverages();
    FinishMri();
    FindCutSlices();
    FinishSkips();
    FinishBadNames();
    FinishReferences();
    FindCutShort();
  }

 private:
  void See(int32_t i) {
    const TTagEntry& e = S.Tag(i);
    X.FBlockOfTag.push_back(FOpen.empty() ? -1 : FOpen.back());
    if (!FOpen.empty()) NoteInBlock(i, FBlockTags[static_cast<size_t>(FOpen.back())]);
    switch (e.Kind) {
      case kind::BlockStart: OpenBlock(i); break;
      case kind::BlockEnd: CloseBlock(i); break;
      // The counts of the recording; elsewhere (a projection item, an HPI
      // block) they describe their block.
      case kind::NChan:
        if (!DescribesRecording()) break;
        CloseSet(i);
        X.FChannelCounts.Add(i, S.TagInt(i));
        break;
      case kind::SFreq:
        if (!DescribesRecording()) break;
        X.FSamplingFrequencies.Add(i, S.TagFloat(i));
        FSFreqSeen = true;
        break;
      case kind::FirstSample:
        if (DescribesRecording()) X.FFirstSamples.Add(i, S.TagInt(i));
        break;
      case kind::LastSample:
        if (DescribesRecording()) X.FLastSamples.Add(i, S.TagInt(i));
        break;
      case kind::AveSamples: FAveSamples = S.TagInt(i); break;
      case kind::FirstTime: X.FFirstTimes.Add(i, S.TagFloat(i)); break;
      case kind::ChInfo: SeeChannel(i); break;
      case kind::DataBuffer: X.FRaw.Buffers.push_back(i); break;
      case kind::DataSkip:
        X.FRaw.LastSkipTag = i;
        FSkipTags.push_back(i);
        break;
      case kind::LowPass:
        if (X.FRaw.LowPass == 0.0) X.FRaw.LowPass = S.TagFloat(i);
        break;
      case kind::HighPass:
        if (X.FRaw.HighPass == 0.0) X.FRaw.HighPass = S.TagFloat(i);
        break;
      case kind::HpiSlopes: FSlopesSeen = true; break;
      case kind::DigPoint:
        // A point that is not whole keeps its row, of NaN.
        if (!FSlopesSeen) {
          ++X.FPointsBeforeSlopes;
          break;
        }
        X.FPoints.push_back({i, WholeRecord(i, TDigitizedPoint::kBytes, "digitised point") ? ReadDigitizedPoint(S, i)
                                                                                             : TDigitizedPoint::Missing()});
        break;
      case kind::CoordTrans:
        if (WholeRecord(i, TCoordTrans::kBytes, "coordinate transformation")) {
          X.FTransformations.push_back({i, ReadCoordTrans(S, i)});
        }
        break;
      case kind::Comment:
      case kind::Name: FNameTag = i; break;
      case kind::ProjChNameList: FNameListSeen = true; break;
      case kind::ProjVectors: SeeProjection(i); break;
      case kind::HpiGoodnessLimit:
        // Ends the per-channel averages; matrix-form ones follow the HPI
        // results in the files that store them.
        CloseSet(i);
        FPerChannelEnded = true;
        break;
      case kind::AveData: SeeAverage(i); break;
      case kind::MeasDate: SeeDate(i); break;
      case kind::ChannelNameList:
        if (!FOpen.empty() && X.FBlocks[static_cast<size_t>(FOpen.back())].Kind == block::BadChannelNames) {
          FBadNameTags.push_back(i);
        }
        break;
      case kind::FirstName: X.FSubject.FirstName = i; break;
      case kind::MiddleName: X.FSubject.MiddleName = i; break;
      case kind::LastName: X.FSubject.LastName = i; break;
      case kind::BirthDay: X.FSubject.BirthDay = i; break;
      case kind::Sex: X.FSubject.Sex = i; break;
      case kind::BadChannels: X.FBadChannelTags.push_back(i); break;
      case kind::MriWidth: SeeMriSize(i, FImageWidth, X.FMri.VolumeWidth); break;
      case kind::MriHeight: SeeMriSize(i, FImageHeight, X.FMri.VolumeHeight); break;
      case kind::MriPixelData: SeeSlice(i); break;
      default:
        if (IsBemPart(e.Kind)) SeeBemPart(i);
        break;
    }
  }

  // --- blocks ---

  void NoteInBlock(int32_t i, TBlockTags& block) {
    switch (S.Tag(i).Kind) {
      case kind::Comment:
        if (block.Comment == kNoTag) block.Comment = i;
        break;
      case kind::Nave:
        if (block.Nave == kNoTag) block.Nave = i;
        break;
      case kind::RefRole: block.RefRole = S.TagInt(i); break;
      case kind::RefFileName: block.RefName = i; break;
      default: break;
    }
  }

  // Whether a tag here describes the recording: at top level or directly in
  // a block of the measurement, its information, its data or its averages.
  bool DescribesRecording() const {
    if (FOpen.empty()) return true;
    switch (X.FBlocks[static_cast<size_t>(FOpen.back())].Kind) {
      case block::Meas:
      case block::MeasInfo:
      case block::RawData:
      case block::ProcessedData:
      case block::Evoked:
      case block::Aspect:
        return true;
      default:
        return false;
    }
  }

  int32_t InnermostOpen(int32_t blockKind) const {
    for (auto open = FOpen.rbegin(); open != FOpen.rend(); ++open) {
      if (X.FBlocks[static_cast<size_t>(*open)].Kind == blockKind) return *open;
    }
    return -1;
  }

  void OpenBlock(int32_t i) {
    X.FBlocks.push_back({S.TagInt(i), i, kNoTag, FOpen.empty() ? -1 : FOpen.back()});
    FBlockTags.emplace_back();
    if (X.FBlocks.back().Kind == block::BemSurf) {
      FBlockTags.back().Surface = ++X.FBem.SurfaceCount;
    }
    FOpen.push_back(static_cast<int32_t>(X.FBlocks.size()) - 1);
    if (X.FBlocks.back().Kind == block::Evoked) ++FEvokedOpen;
  }

  // A block end closes the innermost open block.
  void CloseBlock(int32_t i) {
    if (FOpen.empty()) return;
    TBlock& b = X.FBlocks[static_cast<size_t>(FOpen.back())];
    b.EndTag = i;
    if (b.Kind == block::Evoked) --FEvokedOpen;
    FOpen.pop_back();
  }

  // --- channels ---

  // A record tag shorter than its record is skipped, with a warning: its
  // values are none of the file's, never read on into the next tag.
  bool WholeRecord(int32_t i, int32_t bytes, const char* what) {
    const int64_t held = S.DataBytesInFile(i);
    if (held >= bytes) return true;
    X.FWarnings.push_back(S.ShownName() + ": the " + what + " at byte " + std::to_string(S.Tag(i).Position) + " holds " +
                          std::to_string(held) + " of the " + std::to_string(bytes) + " bytes of its record: " +
                          "its values are left out");
    return false;
  }

  // A channel record that is not whole keeps its place among the channels
  // (so later channels stay on their rows) with no values: NaN location and
  // calibration, an empty name.
  void SeeChannel(int32_t i) {
    TChannels& c = X.FChannels;
    const auto record = static_cast<int32_t>(c.Records.size());
    if (!WholeRecord(i, TChannelInfo::kBytes, "channel information")) {
      TChannelInfo missing = TChannelInfo::Missing();
      missing.ScanNo = static_cast<int32_t>(c.Taken.size()) + 1;
      c.Records.push_back({i, missing});
      c.Taken.push_back(record);
      c.Counted.push_back(record);
      return;
    }
    const TChannelInfo info = ReadChannelInfo(S, i);
    c.Records.push_back({i, info});
    if (info.ScanNo > static_cast<int64_t>(c.Taken.size())) c.Taken.push_back(record);
    if (info.ScanNo > FHighestScan) {
      FHighestScan = info.ScanNo;
      c.Counted.push_back(record);
    }
    float factor = static_cast<float>(info.UnitFactor());
    factor *= static_cast<float>(info.Cal);
    if (info.IsFieldInTesla()) factor *= 100.0f;
    c.FactorsByScan[info.ScanNo].emplace_back(i, factor);
  }

  // --- raw data ---

  // The count the file gives for the recording where no tag gives one
  // before: its first count, or the number of channel records taken.
  void FinishChannelCount() {
    if (!X.FChannelCounts.Empty()) {
      X.FDefaultChannelCount = X.FChannelCounts.All().front().second;
    } else if (!X.FChannels.Taken.empty()) {
      X.FDefaultChannelCount = static_cast<int32_t>(X.FChannels.Taken.size());
    }
  }

  // The buffers' checks need the channel count in force at each, which a
  // count after them may decide.
  void CheckBuffers() {
    TRawData& raw = X.FRaw;
    for (size_t k = 0; k < raw.Buffers.size() && raw.Refusal.empty(); ++k) {
      const int32_t i = raw.Buffers[k];
      const TTagEntry& e = S.Tag(i);
      const int32_t channels = X.ChannelCountAt(i);
      const std::string where =
          "cannot convert " + S.ShownName() + ": data buffer at byte " + std::to_string(e.Position);
      const unsigned width = SampleBytes(e.Type);
      if (channels <= 0) {
        raw.Refusal = where + " follows a channel count of " + std::to_string(channels);
      } else if (int64_t{channels} + 1 > kMaxColumns) {
        // The calibration vector holds one more value than the channels.
        raw.Refusal = where + " follows a channel count of " + std::to_string(channels) +
                      ", more than a MAT variable can hold";
      } else if (width == 0) {
        raw.Refusal = where + " holds samples of data type " + std::to_string(e.Type) +
                      "; only types 2, 16 (16-bit), 3 (32-bit), 4 (float) and 5 (double) can be stored";
      } else if (k == 0) {
        raw.Channels = channels;
        raw.SampleType = e.Type;
        raw.Width = width;
        raw.SFreq = X.SamplingFrequencyAt(i);
      } else if (e.Type != raw.SampleType && !(width == 2 && raw.Width == 2)) {
        raw.Refusal = where + " holds samples of data type " + std::to_string(e.Type) +
                      " while earlier buffers hold type " + std::to_string(raw.SampleType);
      } else if (channels != raw.Channels) {
        raw.Refusal = where + " has " + std::to_string(channels) + " channels while earlier buffers have " +
                      std::to_string(raw.Channels);
      }
    }
  }

  // Calibration from the first records in file order, as far as they go.
  void FinishRaw() {
    TRawData& raw = X.FRaw;
    if (!raw.HasData() || !raw.Refusal.empty()) return;
    const size_t n = std::min(static_cast<size_t>(raw.Channels), X.FChannels.Records.size());
    raw.Calibration.reserve(n);
    for (size_t k = 0; k < n; ++k) raw.Calibration.push_back(X.FChannels.Records[k].Info.CalibrationFactor());
  }

  // --- projections ---

  // Vectors count until the first sampling frequency.
  void SeeProjection(int32_t i) {
    if (FSFreqSeen) return;
    const TTagEntry& e = S.Tag(i);
    // The values come before the matrix's three dimension words; only values
    // the file holds count.
    const int64_t values = std::clamp<int64_t>(int64_t{e.Size} / 4 - fifftype::MatrixTrailerBytes / 4, 0,
                                               S.DataBytesInFile(i) / 4);
    X.FProjections.push_back({i, values, FNameListSeen, FNameTag});
    FNameListSeen = false;
  }

  // --- averages ---

  void SeeAverage(int32_t i) {
    const TTagEntry& e = S.Tag(i);
    if (fifftype::IsMatrix(e.Type)) {
      // Only the conditions of an evoked block; the HPI coil signals stored
      // in the same form elsewhere are not averages.
      if (FEvokedOpen == 0) return;
      CloseSet(i);
      SeeMatrixEpoch(i);
      return;
    }
    const int32_t channels = AveragedChannelCount(i);
    if (FPerChannelEnded || channels <= 0 || channels >= kMaxColumns) return;
    const bool short_form = FAveSamples == 0;
    const int64_t held = ValuesHeld(i, short_form);
    if (!FSetOpen) {
      FSetOpen = true;
      FSet = TAverage{};
      FSet.Channels = channels;
      FSet.Rows = std::min<int64_t>(held, kMaxColumns);
      PlaceAverage(FSet);
    }
    AddFiller(FSet.Rows - std::min(held, FSet.Rows));
    FSet.Given.push_back({i, short_form});
    if (static_cast<int64_t>(FSet.Given.size()) == FSet.Channels) CloseSet(i + 1);
  }

  // The channel count of averaged data at tag i: the recording's count in
  // force, or where the file gives none, the channel records taken so far.
  int32_t AveragedChannelCount(int32_t i) const {
    return X.FChannelCounts.At(i).value_or(static_cast<int32_t>(X.FChannels.Taken.size()));
  }

  // Where an average belongs: its evoked block and aspect, whose comment and
  // number of averages it takes when the walk is done.
  void PlaceAverage(TAverage& average) const {
    average.EvokedBlock = InnermostOpen(block::Evoked);
    average.AspectBlock = InnermostOpen(block::Aspect);
  }

  // The values tag i holds as far as the file reaches.
  int64_t ValuesHeld(int32_t i, bool shortForm) const {
    const int64_t bytes = S.DataBytesInFile(i);
    if (shortForm) return bytes >= 8 ? (bytes - 8) / 2 : 0;
    return bytes / 4;
  }

  // Completes an open set at tag: NaN columns for the channels that did not
  // come, and the timing in force.
  void CloseSet(int32_t tag) {
    if (!FSetOpen) return;
    FSetOpen = false;
    AddFiller((FSet.Channels - static_cast<int64_t>(FSet.Given.size())) * FSet.Rows);
    FSet.Timing = X.AverageTimingAt(tag);
    X.FAverages.List.push_back(std::move(FSet));
  }

  // Counted without overflow: a count of channels and samples taken from a
  // damaged file can be absurd.
  void AddFiller(int64_t values) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    FFillerBytes = values > (kMax - FFillerBytes) / 8 ? kMax : FFillerBytes + 8 * values;
  }

  // A matrix-form average: channels x samples singles stored a channel after
  // another, then the trailer (samples, channels, 2), checked against its
  // type, its size and the channel count in force.
  void SeeMatrixEpoch(int32_t i) {
    TAverages& averages = X.FAverages;
    const TTagEntry& e = S.Tag(i);
    const int32_t channels = AveragedChannelCount(i);
    const std::string where = "cannot convert " + S.ShownName() + ": the averaged matrix at byte " +
                              std::to_string(e.Position);
    auto refuse = [&](const std::string& why) {
      if (averages.Refusal.empty()) averages.Refusal = where + why;
    };
    if (e.Type != fifftype::FloatMatrix) {
      return refuse(" has type 0x" + HexText(e.Type) + "; only matrices of singles (0x" +
                    HexText(fifftype::FloatMatrix) + ") can be converted");
    }
    if (e.Size < fifftype::MatrixTrailerBytes) {
      return refuse(" holds " + std::to_string(e.Size) + " bytes, too few for its dimensions");
    }
    if (S.DataBytesInFile(i) < e.Size) return refuse(" is cut short by the end of the file");
    S.SetPosition(S.DataPosition(i) + e.Size - fifftype::MatrixTrailerBytes);
    const int32_t samples = S.ReadInt();
    const int32_t epoch_channels = S.ReadInt();
    const int32_t dimensions = S.ReadInt();
    if (dimensions != 2) return refuse(" declares " + std::to_string(dimensions) + " dimensions instead of 2");
    const int64_t value_bytes = int64_t{e.Size} - fifftype::MatrixTrailerBytes;
    // In 64 unsigned bits: two counts of up to 2^31 - 1 and four bytes each.
    if (samples < 0 || epoch_channels < 0 ||
        uint64_t(samples) * uint64_t(epoch_channels) * 4 != uint64_t(value_bytes)) {
      return refuse(" declares " + std::to_string(samples) + " samples of " + std::to_string(epoch_channels) +
                    " channels, which do not fill its " + std::to_string(value_bytes) + " bytes of values");
    }
    if (epoch_channels == 0 && samples > 0) {
      return refuse(" declares " + std::to_string(samples) + " samples of no channel: a time column without values");
    }
    if (epoch_channels != channels) {
      return refuse(" holds " + std::to_string(epoch_channels) + " channels while the channel count is " +
                    std::to_string(channels));
    }
    if (int64_t{epoch_channels} + 1 > kMaxColumns) {
      return refuse(" holds more channels than a MAT variable can have columns");
    }
    TAverage average;
    average.Matrix = true;
    average.Channels = epoch_channels;
    average.Rows = samples;
    average.Timing = X.AverageTimingAt(i);
    average.MatrixTag = i;
    PlaceAverage(average);
    averages.List.push_back(std::move(average));
  }

  void FinishAverages() {
    TAverages& averages = X.FAverages;
    for (TAverage& average : averages.List) {
      if (average.EvokedBlock >= 0) average.CommentTag = FBlockTags[static_cast<size_t>(average.EvokedBlock)].Comment;
      if (average.AspectBlock >= 0) average.CountTag = FBlockTags[static_cast<size_t>(average.AspectBlock)].Nave;
    }
    if (!averages.Refusal.empty()) return;
    if (FFillerBytes > OutputBound(X.FFileSize)) {
      averages.Refusal = "cannot convert " + S.ShownName() + ": its averaged channels would be completed with " +
                         std::to_string(FFillerBytes) +
                         " bytes of NaN for values the file does not hold, more than four times its size";
    }
  }

  // --- BEM model ---

  // Surfaces hold three values per node or triangle, as many as the size word
  // gives room for before the trailer; the potential matrix takes its two
  // dimensions from the trailer. A part shorter than its layout refuses the
  // model.
  void SeeBemPart(int32_t i) {
    TBem& bem = X.FBem;
    const TTagEntry& e = S.Tag(i);
    const std::string where = "cannot convert " + S.ShownName() + ": " + BemWhat(e.Kind) + " at byte " +
                              std::to_string(e.Position);
    auto refuse = [&](const std::string& why) {
      if (bem.Refusal.empty()) bem.Refusal = where + why;
    };
    if (e.Size < fifftype::MatrixTrailerBytes) {
      return refuse(" holds " + std::to_string(e.Size) + " bytes, too few for its dimensions");
    }
    if (S.DataBytesInFile(i) < e.Size) {
      return refuse(" declares " + std::to_string(e.Size) + " bytes but the file ends after " +
                    std::to_string(S.DataBytesInFile(i)));
    }
    const int64_t value_bytes = int64_t{e.Size} - fifftype::MatrixTrailerBytes;
    TBemPart part{i, e.Kind, 3, static_cast<int32_t>(value_bytes / 12), 0};
    if (const int32_t surface = InnermostOpen(block::BemSurf); surface >= 0) {
      part.Surface = FBlockTags[static_cast<size_t>(surface)].Surface;
    }
    if (e.Kind == kind::BemPotSolution) {
      S.SetPosition(S.DataPosition(i) + value_bytes);
      part.Rows = S.ReadInt();
      part.Columns = S.ReadInt();
      if (part.Rows < 0 || part.Columns < 0) {
        return refuse(" declares negative dimensions " + std::to_string(part.Rows) + " x " +
                      std::to_string(part.Columns));
      }
      if (int64_t{part.Rows} * part.Columns > value_bytes / 4) {
        return refuse(" declares " + std::to_string(part.Rows) + " x " + std::to_string(part.Columns) +
                      " values but holds only " + std::to_string(value_bytes / 4));
      }
    }
    const int64_t values = int64_t{part.Rows} * part.Columns;
    if (values * 8 > kMaxMatrixDataBytes) {
      return refuse(" holds " + std::to_string(values) + " values, more than one MAT variable can hold");
    }
    bem.Parts.push_back(part);
  }

  // --- MRI ---

  // Images take the latest size as it is; the volume only sizes met before
  // its first slice, a negative one as 0.
  void SeeMriSize(int32_t i, int32_t& image, int32_t& volume) {
    image = S.TagInt(i);
    if (X.FMri.Slices.empty()) volume = std::max(image, 0);
  }

  void SeeSlice(int32_t i) {
    TMri& mri = X.FMri;
    if (!mri.Slices.empty() && S.Tag(i).Size != S.Tag(mri.Slices.front().Tag).Size) mri.SizesAgree = false;
    mri.Slices.push_back({i, FImageWidth, FImageHeight});
  }

  void FinishMri() {
    TMri& mri = X.FMri;
    for (size_t k = 0; k < X.FTransformations.size(); ++k) {
      const TCoordTrans& t = X.FTransformations[k].Trans;
      if (t.From == frame::MriSlice && t.To == frame::Mri) mri.SliceTransformations.push_back(static_cast<int32_t>(k));
    }
    if (mri.Slices.empty()) return;
    const int32_t first = mri.Slices.front().Tag;
    const int64_t pixels = int64_t{mri.VolumeWidth} * mri.VolumeHeight;
    const std::string where = S.ShownName() + ": the MRI data tags (the first at byte " +
                              std::to_string(S.Tag(first).Position) + ") ";
    if (pixels > S.Tag(first).Size) {
      mri.Mismatch = where + "hold " + std::to_string(S.Tag(first).Size) + " bytes each, too few for slices of " +
                     std::to_string(mri.VolumeWidth) + " x " + std::to_string(mri.VolumeHeight) +
                     " pixels: no MRI volume is converted";
      return;
    }
    // Pixels past the end of the file would be made up. A slice is at most
    // one size word here, so the sum cannot overflow.
    int64_t missing = 0;
    for (const TMriSlice& slice : mri.Slices) {
      missing += pixels - S.Stream().BytesInside(S.DataPosition(slice.Tag), pixels);
    }
    if (missing > 0) {
      mri.Mismatch = where + "run " + std::to_string(missing) +
                     " bytes past the end of the file: no MRI volume is converted";
    }
  }

  // The images: a slice whose pixels run past the end of the file (by the
  // width and height the images take) has none to show there.
  void FindCutSlices() {
    int32_t first = kNoTag;
    int64_t cut = 0, missing = 0;
    for (TMriSlice& slice : X.FMri.Slices) {
      if (slice.Width <= 0 || slice.Height <= 0) continue;
      const int64_t pixels = int64_t{slice.Width} * slice.Height;
      const int64_t held = S.Stream().BytesInside(S.DataPosition(slice.Tag), pixels);
      if (held == pixels) continue;
      slice.CutShort = true;
      if (first == kNoTag) first = slice.Tag;
      ++cut;
      // Each slice may lack nearly 2^62 pixels: the sum stops at the largest count.
      const int64_t lacking = pixels - held;
      missing = lacking > std::numeric_limits<int64_t>::max() - missing ? std::numeric_limits<int64_t>::max()
                                                                         : missing + lacking;
    }
    if (cut == 0) return;
    X.FWarnings.push_back(S.ShownName() + ": " + std::to_string(cut) + (cut == 1 ? " MRI slice" : " MRI slices") +
                          " (the first at byte " + std::to_string(S.Tag(first).Position) + ")" +
                          (cut == 1 ? " runs" : " run") + " past the end of the file: " + FormatFloat("#,##0", static_cast<double>(missing)) +
                          " pixels are missing, and no image is made of " + (cut == 1 ? "it" : "them"));
  }

  // --- dates, bad channels, references ---

  // A measurement date is an integer tag: its first integer the seconds, a
  // second one (where written) the microseconds; older converters write the
  // seconds alone. A tag of another type under its kind is something else
  // (an origin time of annotations, in doubles) and no date. Only a date of
  // the recording's own blocks is the recording's: processing records and
  // annotations carry dates of their own.
  void SeeDate(int32_t i) {
    const TTagEntry& e = S.Tag(i);
    if (e.Type != fifftype::Int) return;
    const int64_t held = S.DataBytesInFile(i);
    if (held >= kDateBytes) {
      X.FDateTags.push_back(i);
      if (DescribesRecording()) X.FSubject.Dates.push_back(i);
      return;
    }
    if (!DescribesRecording()) return;
    X.FWarnings.push_back(S.ShownName() + ": the measurement date at byte " + std::to_string(e.Position) +
                          " holds " + std::to_string(held) + " of the " + std::to_string(kDateBytes) +
                          " bytes of a date: it is left out");
  }

  // The names of the bad-channel list, separated by ":", and where each
  // stands among the channels taken (counted from 1).
  void FinishBadNames() {
    TBadChannels& bad = X.FBad;
    for (const int32_t i : FBadNameTags) {
      if (S.DataBytesInFile(i) > kMaxNameListBytes) {
        X.FWarnings.push_back(S.ShownName() + ": the bad-channel name list at byte " +
                              std::to_string(S.Tag(i).Position) + " holds " + std::to_string(S.DataBytesInFile(i)) +
                              " bytes, far more than any list of channel names: it is left out");
        continue;
      }
      const std::string list = S.TagText(i);
      for (size_t from = 0; from <= list.size();) {
        const size_t colon = std::min(list.find(':', from), list.size());
        if (colon > from) bad.Names.push_back(list.substr(from, colon - from));
        from = colon + 1;
      }
    }
    const TChannels& channels = X.FChannels;
    for (const std::string& name : bad.Names) {
      for (size_t k = 0; k < channels.Taken.size(); ++k) {
        if (channels.Records[static_cast<size_t>(channels.Taken[k])].Info.FullName == name) {
          bad.NamePositions.push_back(static_cast<int32_t>(k) + 1);
        }
      }
    }
  }

  // The file the recording continues in, where a reference names it.
  void FinishReferences() {
    for (size_t b = 0; b < X.FBlocks.size(); ++b) {
      const TBlockTags& tags = FBlockTags[b];
      if (X.FBlocks[b].Kind != block::Ref || tags.RefRole != refrole::NextFile || tags.RefName == kNoTag) continue;
      X.FRaw.NextFile = S.TagText(tags.RefName);
      return;
    }
  }

  // A skip stands for buffers that were not stored: as many samples as the
  // buffer after it holds (the one before it at the end), times its value.
  void FinishSkips() {
    TRawData& raw = X.FRaw;
    if (!raw.Refusal.empty()) return;
    for (const int32_t skip : FSkipTags) {
      const int32_t buffers = S.TagInt(skip);
      const auto next = std::lower_bound(raw.Buffers.begin(), raw.Buffers.end(), skip);
      if (buffers <= 0 || raw.Buffers.empty()) continue;
      const int32_t neighbour = next != raw.Buffers.end() ? *next : raw.Buffers.back();
      int64_t before = 0;
      for (auto k = raw.Buffers.begin(); k != next; ++k) before += raw.SamplesIn(S.DataBytesInFile(*k));
      raw.Skips.push_back({skip, buffers, buffers * raw.SamplesIn(S.DataBytesInFile(neighbour)), before});
    }
  }

  // --- the end of the file ---

  // Tags follow each other without gaps, so only the last one can run past
  // the end of the file.
  void FindCutShort() {
    if (S.TagCount() == 0) return;
    const int32_t last = S.TagCount() - 1;
    const TTagEntry& e = S.Tag(last);
    const int64_t held = S.DataBytesInFile(last);
    if (held >= e.Size) return;
    X.FCutShortTag = last;
    const std::string early = FormatFloat("#,##0", static_cast<double>(e.Size - held)) + " bytes early";
    const TRawData& raw = X.FRaw;
    if (e.Kind == kind::DataBuffer && raw.HasData() && raw.Refusal.empty()) {
      const int64_t lost = raw.SamplesIn(e.Size) - raw.SamplesIn(held);
      X.FWarnings.push_back(S.ShownName() + ": the last data buffer (at byte " + std::to_string(e.Position) +
                            ") ends " + early + ": " + FormatFloat("#,##0", static_cast<double>(lost)) +
                            " samples of " + std::to_string(raw.Channels) + " channels are missing");
    } else {
      X.FWarnings.push_back(S.ShownName() + ": the last tag (kind " + std::to_string(e.Kind) + " at byte " +
                            std::to_string(e.Position) + ") ends " + early +
                            ": only the bytes the file holds are read");
    }
  }

  TRecordingIndex& X;
  TTagSource& S;

  std::vector<int32_t> FOpen;  // the open blocks, innermost last
  std::vector<TBlockTags> FBlockTags;
  std::vector<int32_t> FSkipTags;
  std::vector<int32_t> FBadNameTags;
  int FEvokedOpen = 0;
  int32_t FHighestScan = 0;
  bool FSFreqSeen = false;
  bool FSlopesSeen = false;
  bool FNameListSeen = false;
  int32_t FNameTag = kNoTag;
  // Averages.
  int32_t FAveSamples = 0;
  bool FPerChannelEnded = false;
  bool FSetOpen = false;
  TAverage FSet;
  int64_t FFillerBytes = 0;
  // MRI.
  int32_t FImageWidth = 1;
  int32_t FImageHeight = 1;
};

TRecordingIndex::TRecordingIndex(TTagSource& source) { TBuilder(*this, source).Run(); }

}  // namespace quorvel
