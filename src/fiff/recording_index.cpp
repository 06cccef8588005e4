#include "fiff/recording_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"
#include "platform/output_file.h"

namespace quorvel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMaxColumns = std::numeric_limits<int32_t>::max();
// A MAT element's size word is a signed 32-bit count of the bytes after its
// 8-byte tag; a 2-D element spends 56 of them before its data.
constexpr int64_t kMaxMatrixDataBytes = std::numeric_limits<int32_t>::max() - 56;
// The most channels whose calibration fits the conversion's assembly buffer.
constexpr int64_t kMaxCalibratedChannels = 3000000 / 8;

// Bytes per sample of a data buffer type, 0 for types that cannot be stored.
unsigned SampleWidth(int32_t type) {
  switch (type) {
    case fifftype::Short:
    case fifftype::DauPack16:
      return 2;
    case fifftype::Int:
    case fifftype::Float:
      return 4;
    case fifftype::Double:
      return 8;
    default:
      return 0;
  }
}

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

bool TRecordingIndex::IsMeasurementDate(int32_t tag) const {
  return std::binary_search(FSubject.Dates.begin(), FSubject.Dates.end(), tag);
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
    FinishRaw();
    FinishAverages();
    FinishMri();
    FindCutShort();
  }

 private:
  void See(int32_t i) {
    const TTagEntry& e = S.Tag(i);
    X.FBlockOfTag.push_back(FOpen.empty() ? -1 : FOpen.back());
    switch (e.Kind) {
      case kind::BlockStart: OpenBlock(i); break;
      case kind::BlockEnd: CloseBlock(i); break;
      case kind::NChan:
        CloseSet(i);
        X.FChannelCounts.Add(i, S.TagInt(i));
        break;
      case kind::SFreq:
        X.FSamplingFrequencies.Add(i, S.TagFloat(i));
        FSFreqSeen = true;
        break;
      case kind::FirstSample: X.FFirstSamples.Add(i, S.TagInt(i)); break;
      case kind::LastSample: X.FLastSamples.Add(i, S.TagInt(i)); break;
      case kind::AveSamples: FAveSamples = S.TagInt(i); break;
      case kind::FirstTime: X.FFirstTimes.Add(i, S.TagFloat(i)); break;
      case kind::ChInfo: SeeChannel(i); break;
      case kind::DataBuffer: SeeBuffer(i); break;
      case kind::DataSkip: X.FRaw.LastSkipTag = i; break;
      case kind::LowPass:
        if (X.FRaw.LowPass == 0.0) X.FRaw.LowPass = S.TagFloat(i);
        break;
      case kind::HighPass:
        if (X.FRaw.HighPass == 0.0) X.FRaw.HighPass = S.TagFloat(i);
        break;
      case kind::HpiSlopes: FSlopesSeen = true; break;
      case kind::DigPoint:
        if (FSlopesSeen) X.FPoints.push_back({i, ReadDigitizedPoint(S, i)});
        break;
      case kind::CoordTrans: X.FTransformations.push_back({i, ReadCoordTrans(S, i)}); break;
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
      case kind::MeasDate: X.FSubject.Dates.push_back(i); break;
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

  void OpenBlock(int32_t i) {
    X.FBlocks.push_back({S.TagInt(i), i, kNoTag, FOpen.empty() ? -1 : FOpen.back()});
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

  void SeeChannel(int32_t i) {
    TChannels& c = X.FChannels;
    const TChannelInfo info = ReadChannelInfo(S, i);
    c.Records.push_back({i, info});
    const auto record = static_cast<int32_t>(c.Records.size()) - 1;
    if (info.ScanNo > static_cast<int64_t>(c.Taken.size())) c.Taken.push_back(record);
    if (info.ScanNo > FHighestScan) {
      FHighestScan = info.ScanNo;
      c.Counted.push_back(record);
    }
    float factor = static_cast<float>(info.UnitFactor());
    factor *= static_cast<float>(info.Cal);
    if (info.IsFineCoil()) factor *= 100.0f;
    c.FactorsByScan[info.ScanNo].emplace_back(i, factor);
  }

  // --- raw data ---

  void SeeBuffer(int32_t i) {
    TRawData& raw = X.FRaw;
    raw.Buffers.push_back(i);
    if (!raw.Refusal.empty()) return;
    const TTagEntry& e = S.Tag(i);
    const int32_t channels = X.ChannelCountAt(i);
    const std::string where = "cannot convert " + S.FileName() + ": data buffer at byte " + std::to_string(e.Position);
    const unsigned width = SampleWidth(e.Type);
    if (channels <= 0) {
      raw.Refusal = where + " follows a channel count of " + std::to_string(channels);
    } else if (width == 0) {
      raw.Refusal = where + " holds samples of data type " + std::to_string(e.Type) +
                    "; only types 2, 16 (16-bit), 3 (32-bit), 4 (float) and 5 (double) can be stored";
    } else if (int64_t{channels} + 1 > kMaxCalibratedChannels) {
      raw.Refusal = where + " follows a channel count of " + std::to_string(channels) +
                    ", more than can be calibrated";
    } else if (raw.Buffers.size() == 1) {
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

  // Calibration from the first records in file order; factors the file does
  // not give stay NaN, so the vector keeps its length.
  void FinishRaw() {
    TRawData& raw = X.FRaw;
    if (!raw.HasData() || !raw.Refusal.empty()) return;
    raw.Calibration.assign(static_cast<size_t>(raw.Channels), kNaN);
    const size_t n = std::min(raw.Calibration.size(), X.FChannels.Records.size());
    for (size_t k = 0; k < n; ++k) raw.Calibration[k] = X.FChannels.Records[k].Info.CalibrationFactor();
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
    const int32_t channels = X.FChannelCounts.At(i).value_or(0);
    if (FPerChannelEnded || channels <= 0 || channels >= kMaxColumns) return;
    const bool short_form = FAveSamples == 0;
    const int64_t held = ValuesHeld(i, short_form);
    if (!FSetOpen) {
      FSetOpen = true;
      FSet = TAverage{};
      FSet.Channels = channels;
      FSet.Rows = std::min<int64_t>(held, kMaxColumns);
    }
    AddFiller(FSet.Rows - std::min(held, FSet.Rows));
    FSet.Given.push_back({i, short_form});
    if (static_cast<int64_t>(FSet.Given.size()) == FSet.Channels) CloseSet(i + 1);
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
    const int32_t channels = X.FChannelCounts.At(i).value_or(0);
    const std::string where = "cannot convert " + S.FileName() + ": the averaged matrix at byte " +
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
    averages.List.push_back(std::move(average));
  }

  void FinishAverages() {
    TAverages& averages = X.FAverages;
    if (!averages.Refusal.empty()) return;
    if (FFillerBytes > OutputBound(X.FFileSize)) {
      averages.Refusal = "cannot convert " + S.FileName() + ": its averaged channels would be completed with " +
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
    const std::string where = "cannot convert " + S.FileName() + ": " + BemWhat(e.Kind) + " at byte " +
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
    TBemPart part{i, e.Kind, 3, static_cast<int32_t>(value_bytes / 12)};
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
    const std::string where = S.FileName() + ": the MRI data tags (the first at byte " +
                              std::to_string(S.Tag(first).Position) + ") ";
    if (pixels > S.Tag(first).Size) {
      mri.Mismatch = where + "hold " + std::to_string(S.Tag(first).Size) + " bytes each, too few for slices of " +
                     std::to_string(mri.VolumeWidth) + " x " + std::to_string(mri.VolumeHeight) +
                     " pixels: no MRI volume is converted";
      return;
    }
    // Pixels past the end of the file read as 0, but never more of them than
    // the output bound allows for a file of this size. A slice is at most one
    // size word here, so the sum cannot overflow.
    int64_t missing = 0;
    for (const TMriSlice& slice : mri.Slices) {
      missing += pixels - S.Stream().BytesInside(S.DataPosition(slice.Tag), pixels);
    }
    if (missing > OutputBound(X.FFileSize)) {
      mri.Mismatch = where + "run " + std::to_string(missing) +
                     " bytes past the end of the file: no MRI volume is converted";
    }
  }

  // --- the end of the file ---

  // Tags follow each other without gaps, so only the last one can run past
  // the end of the file.
  void FindCutShort() {
    if (S.TagCount() == 0) return;
    const int32_t last = S.TagCount() - 1;
    if (S.DataBytesInFile(last) < S.Tag(last).Size) X.FCutShortTag = last;
  }

  TRecordingIndex& X;
  TTagSource& S;

  std::vector<int32_t> FOpen;  // the open blocks, innermost last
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
