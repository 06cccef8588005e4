// Averaged responses ("ave_0001", ...), BEM models ("BEMnodes", "triangle",
// "NormNode", "PtntlMtx") and MRI volumes ("Volume3D", "slice2MR").
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/conversion.h"
#include "fiff/codes.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_array.h"
#include "platform/endian.h"
#include "platform/error.h"
#include "platform/format.h"

namespace quorvel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMaxColumns = std::numeric_limits<int32_t>::max();
// A MAT element's size word is a signed 32-bit count of the bytes after its
// 8-byte tag; a 2-D element spends 56 of them before its data.
constexpr int64_t kMaxMatrixDataBytes = std::numeric_limits<int32_t>::max() - 56;

std::string Where(const TTagSource& source, const std::string& what, int32_t i) {
  return "cannot convert " + source.FFileName + ": " + what + " at byte " + std::to_string(source.Tag(i).Position);
}

// Calls put with each of count big-endian 32-bit words from position on, read
// in pieces of a fixed size, so that no array as large as the data is needed.
template <typename Put>
void ForEachWord(TTagSource& source, int64_t position, int64_t count, Put&& put) {
  constexpr int64_t kPieceWords = 16384;
  std::array<uint8_t, kPieceWords * 4> piece;
  source.SetPosition(position);
  while (count > 0) {
    const int64_t k = std::min(count, kPieceWords);
    source.ReadBytes(piece.data(), static_cast<size_t>(k) * 4);
    for (int64_t w = 0; w < k; ++w) put(LoadBE32(piece.data() + 4 * w));
    count -= k;
  }
}

double SingleOf(uint32_t word) { return static_cast<double>(std::bit_cast<float>(word)); }

// --- averaged responses ---

// Which blocks are open at each tag of a walk in file order: a block end
// closes the innermost open block.
class TBlockTracker {
 public:
  void See(TTagSource& source, int32_t i) {
    const int32_t k = source.Tag(i).Kind;
    if (k == kind::BlockStart) {
      FOpen.push_back(source.TagInt(i));
      if (FOpen.back() == block::Evoked) ++FEvoked;
    } else if (k == kind::BlockEnd && !FOpen.empty()) {
      if (FOpen.back() == block::Evoked) --FEvoked;
      FOpen.pop_back();
    }
  }
  bool InsideEvoked() const { return FEvoked > 0; }

 private:
  std::vector<int32_t> FOpen;
  int FEvoked = 0;
};

// A matrix-form average: one condition, channels x samples singles stored a
// channel after another, then the trailer (samples, channels, 2).
struct TMatrixEpoch {
  int32_t Samples = 0;
  int32_t Channels = 0;
};

// The epoch of averaged data tag i, checked against its type, its size and
// the channel count in force; throws TFormatError when it cannot be stored.
TMatrixEpoch CheckMatrixEpoch(TTagSource& source, int32_t i, int32_t channels) {
  const TTagEntry& e = source.Tag(i);
  const std::string where = Where(source, "the averaged matrix", i);
  if (e.Type != fifftype::FloatMatrix) {
    throw TFormatError(where + " has type 0x" + HexText(e.Type) + "; only matrices of singles (0x" +
                       HexText(fifftype::FloatMatrix) + ") can be converted");
  }
  if (e.Size < fifftype::MatrixTrailerBytes) {
    throw TFormatError(where + " holds " + std::to_string(e.Size) + " bytes, too few for its dimensions");
  }
  if (source.DataBytesInFile(i) < e.Size) throw TFormatError(where + " is cut short by the end of the file");
  source.SetPosition(source.DataPosition(i) + e.Size - fifftype::MatrixTrailerBytes);
  TMatrixEpoch epoch;
  epoch.Samples = source.ReadInt();
  epoch.Channels = source.ReadInt();
  const int32_t dimensions = source.ReadInt();
  if (dimensions != 2) {
    throw TFormatError(where + " declares " + std::to_string(dimensions) + " dimensions instead of 2");
  }
  const int64_t value_bytes = int64_t{e.Size} - fifftype::MatrixTrailerBytes;
  // In 64 unsigned bits: two counts of up to 2^31 - 1 and four bytes each.
  if (epoch.Samples < 0 || epoch.Channels < 0 ||
      uint64_t(epoch.Samples) * uint64_t(epoch.Channels) * 4 != uint64_t(value_bytes)) {
    throw TFormatError(where + " declares " + std::to_string(epoch.Samples) + " samples of " +
                       std::to_string(epoch.Channels) + " channels, which do not fill its " +
                       std::to_string(value_bytes) + " bytes of values");
  }
  if (epoch.Channels != channels) {
    throw TFormatError(where + " holds " + std::to_string(epoch.Channels) + " channels while the channel count is " +
                       std::to_string(channels));
  }
  if (int64_t{epoch.Channels} + 1 > kMaxColumns) {
    throw TFormatError(where + " holds more channels than a MAT variable can have columns");
  }
  return epoch;
}

// Per scan number: unit factor x calibration, x 100 for the fine coils, each
// step in single precision. Holds only the scan numbers the file gives, so a
// large scan number costs one entry; an entry no channel gave reads NaN.
class TFactorTable {
 public:
  void Set(const TChannelInfo& c) {
    float factor = static_cast<float>(c.UnitFactor());
    factor *= static_cast<float>(c.Cal);
    if (c.IsFineCoil()) factor *= 100.0f;
    FEntries[c.ScanNo] = factor;
  }
  double Get(int64_t scanNo) const {
    const auto found = FEntries.find(static_cast<int32_t>(scanNo));
    return found == FEntries.end() ? kNaN : static_cast<double>(found->second);
  }

 private:
  std::unordered_map<int32_t, float> FEntries;
};

// The time of sample j in milliseconds: from the first sample when the last
// sample lies after it, else from the time of the first sample.
struct TTiming {
  int32_t FirstSample = 0;
  int32_t LastSample = 0;
  double SFreq = 1.0;
  double FirstTime = 0.0;

  double At(int64_t j) const {
    const auto s = static_cast<double>(j);
    if (LastSample > FirstSample) return (FirstSample + s) / SFreq * 1000;
    return (s / SFreq + FirstTime) * 1000;
  }
};

// One walk over the tags writing every "ave_" variable in file order. A dry
// walk writes nothing and only counts the bytes of NaN it would write for
// values the file does not hold.
class TAveragedResponses {
 public:
  TAveragedResponses(TTagSource& source, TForm2& form2, bool dry = false)
      : FSource(source), FForm2(form2), FDry(dry) {}

  // The bytes of NaN that stand for values the file does not hold.
  int64_t FillerBytes() const { return FFiller; }

  void Write() {
    TBlockTracker blocks;
    for (int32_t i = 0; i < FSource.FTagCount; ++i) {
      blocks.See(FSource, i);
      const TTagEntry& e = FSource.Tag(i);
      switch (e.Kind) {
        case kind::NChan:
          CloseSet();
          FChannels = FSource.TagInt(i);
          break;
        case kind::SFreq: FTiming.SFreq = FSource.TagFloat(i); break;
        case kind::FirstSample: FTiming.FirstSample = FSource.TagInt(i); break;
        case kind::LastSample: FTiming.LastSample = FSource.TagInt(i); break;
        case kind::AveSamples: FSamplesTag = FSource.TagInt(i); break;
        case kind::FirstTime: FTiming.FirstTime = FSource.TagFloat(i); break;
        case kind::ChInfo: FFactors.Set(ReadChannelInfo(FSource, i)); break;
        case kind::HpiGoodnessLimit:
          // Ends the per-channel averages; matrix-form ones follow the HPI
          // results in the files that store them.
          CloseSet();
          FPerChannelEnded = true;
          break;
        case kind::AveData:
          if (fifftype::IsMatrix(e.Type)) {
            // Only the conditions of an evoked block; the HPI coil signals
            // stored in the same form elsewhere are not averages.
            if (!blocks.InsideEvoked()) break;
            CloseSet();
            WriteMatrix(i, CheckMatrixEpoch(FSource, i, FChannels));
          } else if (!FPerChannelEnded && FChannels > 0 && FChannels < kMaxColumns) {
            AddChannel(i);
          }
          break;
        default:
          break;
      }
    }
    CloseSet();
  }

 private:
  bool ShortForm() const { return FSamplesTag == 0; }

  // The values tag i holds as far as the file reaches: 16-bit values after
  // the offset and scale, or singles.
  int64_t ValuesHeld(int32_t i) const {
    const int64_t bytes = FSource.DataBytesInFile(i);
    if (ShortForm()) return bytes >= 8 ? (bytes - 8) / 2 : 0;
    return bytes / 4;
  }

  std::string NextName() { return "ave_" + FormatFloat("0000", ++FCounter); }

  // One channel of a per-channel set; the set's first channel fixes its rows,
  // and later channels are cut or padded with NaN to them.
  void AddChannel(int32_t i) {
    if (!FSetOpen) {
      FRows = std::min<int64_t>(ValuesHeld(i), kMaxColumns);
      FSetChannels = FChannels;
      FIndex = 0;
      FSetOpen = true;
      const std::string name = NextName();
      if (!FDry) FSet.emplace(FForm2, TMatClass::Double, name, FSetChannels + 1, static_cast<int32_t>(FRows));
    }
    const int64_t n = std::min(ValuesHeld(i), FRows);
    Padding(FRows - n);
    if (!FDry) {
      const double factor = FFactors.Get(FIndex + 1);
      FSource.SeekData(i);
      if (ShortForm()) {
        const double offset = FSource.ReadFloat();
        const double scale = FSource.ReadFloat();
        for (int64_t j = 0; j < n; ++j) FSet->PutDouble((FSource.ReadShort() * scale + offset) * factor);
      } else {
        for (int64_t j = 0; j < n; ++j) FSet->PutDouble(FSource.ReadFloat() * factor);
      }
      for (int64_t j = n; j < FRows; ++j) FSet->PutDouble(kNaN);
    }
    if (++FIndex == FSetChannels) CloseSet();
  }

  // Completes an open set: NaN columns for the channels that did not come,
  // then the time column.
  void CloseSet() {
    if (!FSetOpen) return;
    FSetOpen = false;
    const int64_t missing = (int64_t{FSetChannels} - FIndex) * FRows;
    Padding(missing);
    if (FDry) return;
    for (int64_t v = missing; v > 0; --v) FSet->PutDouble(kNaN);
    for (int64_t j = 0; j < FRows; ++j) FSet->PutDouble(FTiming.At(j));
    FSet->Finish();
    FSet.reset();
  }

  // Counted without overflow: a count of channels and samples taken from a
  // damaged file can be absurd.
  void Padding(int64_t values) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    FFiller = values > (kMax - FFiller) / 8 ? kMax : FFiller + 8 * values;
  }

  // A whole condition: column k is channel k's row of the matrix, scaled, and
  // the last column the time.
  void WriteMatrix(int32_t i, const TMatrixEpoch& epoch) {
    if (FDry) {
      NextName();
      return;
    }
    TMatArray matrix(FForm2, TMatClass::Double, NextName(), epoch.Channels + 1, epoch.Samples);
    for (int32_t c = 0; c < epoch.Channels; ++c) {
      const double factor = FFactors.Get(int64_t{c} + 1);
      const int64_t row = FSource.DataPosition(i) + int64_t{c} * epoch.Samples * 4;
      ForEachWord(FSource, row, epoch.Samples, [&](uint32_t w) { matrix.PutDouble(SingleOf(w) * factor); });
    }
    for (int64_t j = 0; j < epoch.Samples; ++j) matrix.PutDouble(FTiming.At(j));
    matrix.Finish();
  }

  TTagSource& FSource;
  TForm2& FForm2;
  bool FDry;
  int64_t FFiller = 0;
  bool FSetOpen = false;
  TFactorTable FFactors;
  TTiming FTiming;
  int32_t FChannels = 0;
  int32_t FSamplesTag = 0;
  bool FPerChannelEnded = false;
  int FCounter = 0;
  // The per-channel set being written.
  std::optional<TMatArray> FSet;
  int32_t FSetChannels = 0;
  int32_t FIndex = 0;
  int64_t FRows = 0;
};

// --- BEM model ---

bool IsBemTag(int32_t k) {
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

// A BEM tag's values as a columns x rows MAT matrix.
struct TBemLayout {
  int32_t Columns = 0;
  int32_t Rows = 0;
  int64_t Values() const { return int64_t{Columns} * Rows; }
};

// The layout of BEM tag i; throws TFormatError when its data are shorter
// than the layout declares (or the values would not fit one MAT variable).
// Surfaces hold three values per node or triangle, as many as the size word
// gives room for before the trailer; the potential matrix takes its two
// dimensions from the trailer.
TBemLayout CheckBemTag(TTagSource& source, int32_t i) {
  const TTagEntry& e = source.Tag(i);
  const std::string where = Where(source, BemWhat(e.Kind), i);
  if (e.Size < fifftype::MatrixTrailerBytes) {
    throw TFormatError(where + " holds " + std::to_string(e.Size) + " bytes, too few for its dimensions");
  }
  if (source.DataBytesInFile(i) < e.Size) {
    throw TFormatError(where + " declares " + std::to_string(e.Size) + " bytes but the file ends after " +
                       std::to_string(source.DataBytesInFile(i)));
  }
  const int64_t value_bytes = int64_t{e.Size} - fifftype::MatrixTrailerBytes;
  TBemLayout layout;
  if (e.Kind == kind::BemPotSolution) {
    source.SetPosition(source.DataPosition(i) + value_bytes);
    layout.Rows = source.ReadInt();
    layout.Columns = source.ReadInt();
    if (layout.Rows < 0 || layout.Columns < 0) {
      throw TFormatError(where + " declares negative dimensions " + std::to_string(layout.Rows) + " x " +
                         std::to_string(layout.Columns));
    }
    if (layout.Values() > value_bytes / 4) {
      throw TFormatError(where + " declares " + std::to_string(layout.Rows) + " x " + std::to_string(layout.Columns) +
                         " values but holds only " + std::to_string(value_bytes / 4));
    }
  } else {
    layout.Rows = 3;
    layout.Columns = static_cast<int32_t>(value_bytes / 12);
  }
  if (layout.Values() * 8 > kMaxMatrixDataBytes) {
    throw TFormatError(where + " holds " + std::to_string(layout.Values()) +
                       " values, more than one MAT variable can hold");
  }
  return layout;
}

}  // namespace

void ScanMatrixAverages(TTagSource& source) {
  TBlockTracker blocks;
  int32_t channels = 0;
  for (int32_t i = 0; i < source.FTagCount; ++i) {
    blocks.See(source, i);
    const TTagEntry& e = source.Tag(i);
    if (e.Kind == kind::NChan) channels = source.TagInt(i);
    if (e.Kind == kind::AveData && fifftype::IsMatrix(e.Type) && blocks.InsideEvoked()) {
      CheckMatrixEpoch(source, i, channels);
    }
  }
}

void ScanAverageFiller(TTagSource& source, TForm2& form2) {
  TAveragedResponses dry(source, form2, /*dry=*/true);
  dry.Write();
  const int64_t bound = 4 * source.StreamSize() + (int64_t{1} << 20);
  if (dry.FillerBytes() > bound) {
    throw TFormatError("cannot convert " + source.FFileName + ": its averaged channels would be completed with " +
                       std::to_string(dry.FillerBytes()) +
                       " bytes of NaN for values the file does not hold, more than four times its size");
  }
}

void ScanBemModel(TTagSource& source) {
  for (int32_t i = 0; i < source.FTagCount; ++i) {
    if (IsBemTag(source.Tag(i).Kind)) CheckBemTag(source, i);
  }
}

void TConversion::WriteAveragedResponses() { TAveragedResponses(Source, Form2).Write(); }

void TConversion::WriteBemModel() {
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const int32_t k = Source.Tag(i).Kind;
    if (!IsBemTag(k)) continue;
    const TBemLayout layout = CheckBemTag(Source, i);
    const char* name = k == kind::BemNodes ? "BEMnodes"
                       : k == kind::BemTriangles ? "triangle"
                       : k == kind::BemNormals ? "NormNode"
                                               : "PtntlMtx";
    // Values in file order fill the columns one after another; the potential
    // matrix, far larger than MatBuffer, leaves in buffer-sized blocks.
    TMatArray matrix(Form2, TMatClass::Double, name, layout.Columns, layout.Rows);
    if (k == kind::BemTriangles) {
      ForEachWord(Source, Source.DataPosition(i), layout.Values(),
                  [&](uint32_t w) { matrix.PutDouble(static_cast<int32_t>(w)); });
    } else {
      ForEachWord(Source, Source.DataPosition(i), layout.Values(), [&](uint32_t w) { matrix.PutDouble(SingleOf(w)); });
    }
    matrix.Finish();
  }
}

// --- MRI volume ---

namespace {

// One slice of width x height pixels stored row after row at position, into
// the column-major page of a uint8 array: assembled in MatBuffer a band of
// whole columns at a time (a column taller than MatBuffer in pieces), so a
// slice that fits goes out with one write. Bytes past the end of the file
// read as 0.
void WriteSlice(TTagSource& source, TMatArray& volume, int64_t position, int64_t width, int64_t height) {
  if (width == 0 || height == 0) return;
  constexpr auto kBuffer = static_cast<int64_t>(TForm2::kMatBufferSize);
  const int64_t band = std::clamp<int64_t>(kBuffer / height, 1, width);
  std::vector<uint8_t> row(static_cast<size_t>(band));
  for (int64_t c0 = 0; c0 < width; c0 += band) {
    const int64_t columns = std::min(band, width - c0);
    if (columns * height <= kBuffer) {
      uint8_t* out = volume.BulkBuffer();
      for (int64_t r = 0; r < height; ++r) {
        source.SetPosition(position + r * width + c0);
        source.ReadBytes(row.data(), static_cast<size_t>(columns));
        for (int64_t c = 0; c < columns; ++c) out[c * height + r] = row[static_cast<size_t>(c)];
      }
      volume.WriteFromBuffer(static_cast<size_t>(columns * height));
      continue;
    }
    for (int64_t r0 = 0; r0 < height; r0 += kBuffer) {
      const int64_t rows = std::min(kBuffer, height - r0);
      uint8_t* out = volume.BulkBuffer();
      for (int64_t r = 0; r < rows; ++r) {
        source.SetPosition(position + (r0 + r) * width + c0);
        out[r] = source.ReadByte();
      }
      volume.WriteFromBuffer(static_cast<size_t>(rows));
    }
  }
}

}  // namespace

std::string MriSlicesMismatch(TTagSource& source) {
  int32_t width = 0, height = 0, first = -1;
  for (int32_t i = 0; i < source.FTagCount && first < 0; ++i) {
    const int32_t k = source.Tag(i).Kind;
    if (k == kind::MriWidth) width = std::max(source.TagInt(i), 0);
    if (k == kind::MriHeight) height = std::max(source.TagInt(i), 0);
    if (k == kind::MriPixelData) first = i;
  }
  if (first < 0) return {};
  const int64_t pixels = int64_t{width} * height;
  const std::string where = source.FFileName + ": the MRI data tags (the first at byte " +
                            std::to_string(source.Tag(first).Position) + ") ";
  if (pixels > source.Tag(first).Size) {
    return where + "hold " + std::to_string(source.Tag(first).Size) + " bytes each, too few for slices of " +
           std::to_string(width) + " x " + std::to_string(height) + " pixels: no MRI volume is converted";
  }
  // Pixels past the end of the file read as 0, but never more of them than
  // the output bound allows for a file of this size. A slice is at most one
  // size word here, so the sum cannot overflow.
  int64_t missing = 0;
  for (int32_t i = first; i < source.FTagCount; ++i) {
    if (source.Tag(i).Kind != kind::MriPixelData) continue;
    missing += pixels - source.Stream().BytesInside(source.DataPosition(i), pixels);
  }
  if (missing > 4 * source.StreamSize() + (int64_t{1} << 20)) {
    return where + "run " + std::to_string(missing) + " bytes past the end of the file: no MRI volume is converted";
  }
  return {};
}

void TConversion::WriteMriVolume() {
  // Slices larger than the tags that hold them would be made up of bytes the
  // slices do not have.
  if (!MriSlicesMismatch(Source).empty()) return;
  std::vector<int32_t> transformations;  // slice-to-MRI, in file order
  int32_t data_tags = 0;
  int32_t first_size = 0;
  bool sizes_agree = true;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const TTagEntry& e = Source.Tag(i);
    if (e.Kind == kind::CoordTrans) {
      const TCoordTrans t = ReadCoordTrans(Source, i);
      if (t.From == frame::MriSlice && t.To == frame::Mri) transformations.push_back(i);
    } else if (e.Kind == kind::MriPixelData) {
      if (data_tags == 0) first_size = e.Size;
      sizes_agree = sizes_agree && e.Size == first_size;
      ++data_tags;
    }
  }
  // Slices of differing sizes cannot form one volume: no MRI variable at all.
  if (transformations.empty() || !sizes_agree) return;

  if (data_tags > 0) {
    // One page per MRI data tag, all of the width and height met before the
    // first one (a negative one counts as 0).
    int32_t width = 0, height = 0;
    std::optional<TMatArray> volume;
    for (int32_t i = 0; i < Source.FTagCount; ++i) {
      const int32_t k = Source.Tag(i).Kind;
      if (k == kind::MriWidth && !volume) width = std::max(Source.TagInt(i), 0);
      if (k == kind::MriHeight && !volume) height = std::max(Source.TagInt(i), 0);
      if (k != kind::MriPixelData) continue;
      if (!volume) volume.emplace(Form2, TMatClass::UInt8, "Volume3D", width, height, data_tags);
      WriteSlice(Source, *volume, Source.DataPosition(i), width, height);
    }
    volume->Finish();
  }

  TMatArray slices(Form2, TMatClass::Double, "slice2MRI", 8, 3, static_cast<int32_t>(transformations.size()));
  for (const int32_t i : transformations) {
    double elements[TCoordTrans::kValues];
    ReadCoordTrans(Source, i).ToMatrix(elements);
    for (const double value : elements) slices.PutDouble(value);
  }
  slices.Finish();
}

}  // namespace quorvel
