// The raw data: "CalXRnge", the calibration vector with the sampling
// frequency as its last element, and "raw_data", the samples of one portion
// exactly as the data buffers hold them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/conversion.h"
#include "convert/write_behind.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_array.h"
#include "platform/endian.h"
#include "platform/error.h"
#include "platform/format.h"

namespace quorvel {

namespace {

// Bytes per sample of a data buffer type, 0 for types we cannot store.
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

TMatClass SampleClass(int32_t type) {
  switch (type) {
    case fifftype::Int: return TMatClass::Int32;
    case fifftype::Float: return TMatClass::Single;
    case fifftype::Double: return TMatClass::Double;
    default: return TMatClass::Int16;
  }
}

// The raw samples pass through the process in pieces of this size, and so
// many are on their way at once. Measured: smaller pieces cost more
// handovers and system calls, more of them more trips to memory.
constexpr size_t kRawPieceBytes = 1024 * 1024;
constexpr size_t kRawPieces = 2;
static_assert(kRawPieceBytes * kRawPieces <= TForm2::kMatBufferSize);

// Samples per channel of a data buffer of that many bytes: whole samples of
// every channel only.
int64_t SamplesIn(int64_t bytes, const TRawLayout& raw) {
  if (bytes <= 0) return 0;
  return bytes / (int64_t{raw.Channels} * raw.Width);
}

// The kinds whose data some conversion step reads.
bool IsConvertedKind(int32_t k) {
  switch (k) {
    case kind::NChan: case kind::SFreq: case kind::ChInfo: case kind::MeasDate: case kind::FirstSample:
    case kind::LastSample: case kind::DigPoint: case kind::BadChannels: case kind::CoordTrans:
    case kind::AveSamples: case kind::FirstTime: case kind::DataBuffer: case kind::AveData:
    case kind::FirstName: case kind::MiddleName: case kind::LastName: case kind::BirthDay: case kind::Sex:
    case kind::MriPixelData: case kind::MriWidth: case kind::MriHeight: case kind::BemNodes:
    case kind::BemTriangles: case kind::BemNormals: case kind::BemPotSolution: case kind::ProjVectors:
      return true;
    default:
      return false;
  }
}

// Restores the window caption when a portion ends, however it ends.
class TCaptionRestorer {
 public:
  explicit TCaptionRestorer(TCaptionSink& sink) : FSink(sink), FSaved(sink.GetCaption()) {}
  ~TCaptionRestorer() { FSink.SetCaption(FSaved); }

 private:
  TCaptionSink& FSink;
  std::string FSaved;
};

}  // namespace

TRawLayout ScanRawData(TTagSource& source) {
  TRawLayout raw;
  int32_t channels = 1;
  double sfreq = 1.0;
  bool sfreq_fixed = false;
  for (int32_t i = 0; i < source.FTagCount; ++i) {
    const TTagEntry& e = source.Tag(i);
    if (e.Kind == kind::NChan) {
      channels = source.TagInt(i);
    } else if (e.Kind == kind::SFreq && !sfreq_fixed) {
      sfreq = source.TagFloat(i);
    } else if (e.Kind == kind::DataBuffer) {
      const std::string where = source.FFileName + ": data buffer at byte " + std::to_string(e.Position);
      if (channels <= 0) {
        throw TFormatError("cannot convert " + where + " follows a channel count of " +
                           std::to_string(channels));
      }
      const unsigned width = SampleWidth(e.Type);
      if (width == 0) {
        throw TFormatError("cannot convert " + where + " holds samples of data type " +
                           std::to_string(e.Type) +
                           "; only types 2, 16 (16-bit), 3 (32-bit), 4 (float) and 5 (double) can be stored");
      }
      if (int64_t{channels} + 1 > static_cast<int64_t>(TForm2::kMatBufferSize / 8)) {
        throw TFormatError("cannot convert " + where + " follows a channel count of " +
                           std::to_string(channels) + ", more than can be calibrated");
      }
      if (!raw.HasData) {
        raw.HasData = true;
        raw.Channels = channels;
        raw.SampleType = e.Type;
        raw.Width = width;
        raw.SFreq = sfreq;
        sfreq_fixed = true;
      } else if (e.Type != raw.SampleType && !(width == 2 && raw.Width == 2)) {
        throw TFormatError("cannot convert " + where + " holds samples of data type " +
                           std::to_string(e.Type) + " while earlier buffers hold type " +
                           std::to_string(raw.SampleType));
      } else if (channels != raw.Channels) {
        throw TFormatError("cannot convert " + where + " has " + std::to_string(channels) +
                           " channels while earlier buffers have " + std::to_string(raw.Channels));
      }
    }
  }
  if (!raw.HasData) return raw;

  // Calibration from the first complete set of channel information; factors
  // the file does not give stay NaN, so the vector keeps its length.
  raw.Calibration.assign(static_cast<size_t>(raw.Channels), std::numeric_limits<double>::quiet_NaN());
  size_t index = 0;
  for (int32_t i = 0; i < source.FTagCount && index < raw.Calibration.size(); ++i) {
    if (source.Tag(i).Kind != kind::ChInfo) continue;
    raw.Calibration[index++] = ReadChannelInfo(source, i).CalibrationFactor();
  }
  return raw;
}

// Tags follow each other without gaps, so only the last one can run past the
// end of the file; what of it the file holds is converted, and the loss said.
void TConversion::FindCutShortData() {
  Warnings = Source.Warnings;
  if (Source.FTagCount == 0) return;
  const int32_t last = Source.FTagCount - 1;
  const TTagEntry& e = Source.Tag(last);
  const int64_t held = Source.DataBytesInFile(last);
  if (held >= e.Size || !IsConvertedKind(e.Kind)) return;
  const std::string early = FormatFloat("#,##0", static_cast<double>(e.Size - held)) + " bytes early";
  if (e.Kind == kind::DataBuffer && FRaw.HasData) {
    const int64_t lost = SamplesIn(e.Size, FRaw) - SamplesIn(held, FRaw);
    Warnings.push_back(Source.FFileName + ": the last data buffer (at byte " + std::to_string(e.Position) +
                       ") ends " + early + ": " + FormatFloat("#,##0", static_cast<double>(lost)) + " samples of " +
                       std::to_string(FRaw.Channels) + " channels are not converted");
  } else {
    Warnings.push_back(Source.FFileName + ": the last tag (kind " + std::to_string(e.Kind) + " at byte " +
                       std::to_string(e.Position) + ") ends " + early +
                       ": only the bytes the file holds are converted");
  }
}

int32_t TConversion::WriteRawData(int32_t start) {
  if (!FRaw.HasData) return 0;

  // Pass 1: the portion runs from the first buffer after start to the buffer
  // whose size makes the sum exceed the maximum (inclusive).
  int64_t sum = 0;
  int32_t limit = 0;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const TTagEntry& e = Source.Tag(i);
    if (e.Kind != kind::DataBuffer || e.Position <= start) continue;
    sum += Source.DataBytesInFile(i);
    if (sum > MaxBytes) {
      limit = e.Position;
      break;
    }
  }
  const int32_t result = limit;
  if (limit == 0) limit = Source.FTags.back().Position;

  WriteCalibration();
  WriteSamples(start, limit);
  return result;
}

void TConversion::WriteCalibration() {
  TMatArray cal(Form2, TMatClass::Double, "CalXRnge", FRaw.Channels + 1, 1);
  for (const double factor : FRaw.Calibration) cal.PutDouble(factor);
  cal.PutDouble(FRaw.SFreq);
  cal.Finish();
}

void TConversion::WriteSamples(int32_t start, int32_t limit) {
  const int64_t channels = FRaw.Channels;
  const unsigned width = FRaw.Width;

  int64_t samples = 0;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const TTagEntry& e = Source.Tag(i);
    if (e.Kind == kind::DataBuffer && e.Position > start && e.Position <= limit) {
      samples += SamplesIn(Source.DataBytesInFile(i), FRaw);
    }
  }
  if (samples > std::numeric_limits<int32_t>::max()) {
    throw TFormatError("cannot convert " + Source.FFileName + ": too many samples for one MAT variable");
  }
  TMatArray data(Form2, SampleClass(FRaw.SampleType), "raw_data", static_cast<int32_t>(samples),
                 static_cast<int32_t>(channels));

  TCaptionRestorer restorer(Caption);
  TContentStream& stream = Source.Stream();
  // Pieces of whole samples: this thread reads and swaps one while a second
  // thread writes the one before, so the copy takes about as long as its
  // slower half.
  const size_t piece_limit = kRawPieceBytes / width * width;
  TWriteBehind writer(data.BulkBuffer(), kRawPieceBytes, kRawPieces,
                      [&data](uint8_t* bytes, size_t n) { data.WriteBytes(bytes, n); });
  double seconds = 0.0;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const TTagEntry& e = Source.Tag(i);
    if (e.Kind != kind::DataBuffer || e.Position <= start || e.Position > limit) continue;
    const int64_t g = SamplesIn(Source.DataBytesInFile(i), FRaw);
    int64_t remaining = g * channels * width;
    stream.SetPosition(Source.DataPosition(i));
    while (remaining > 0) {
      const size_t piece = static_cast<size_t>(std::min<int64_t>(remaining, piece_limit));
      uint8_t* const buffer = writer.Take();
      stream.Read(buffer, piece);
      SwapBlock(buffer, buffer, piece / width, width);
      writer.Hand(piece);
      remaining -= static_cast<int64_t>(piece);
    }
    seconds += static_cast<double>(g) / FRaw.SFreq;
    Caption.SetCaption("saving..." + FormatFloat("0.0", seconds) + "sec");
  }
  writer.Finish();
  data.Finish();
}

}  // namespace quorvel
