#include "convert/conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fiff/tag_kinds.h"
#include "platform/endian.h"
#include "platform/error.h"
#include "platform/format.h"

namespace quorvel {

namespace {

constexpr int32_t kChannelKindOffset = 24;  // from the tag header: data offset 8

std::string BaseName(const std::string& fiffName) {
  const auto dot = fiffName.rfind('.');
  return dot == std::string::npos ? fiffName : fiffName.substr(0, dot);
}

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

double UnitFactor(int32_t channelKind) {
  if (channelKind == chkind::Meg) return 1e13;
  if (channelKind == chkind::Eeg) return 1e6;
  return 1.0;
}

// Coil types 3021 to 3023 are recorded a hundred times finer.
bool IsFineCoil(int32_t coilType) { return coilType >= 3021 && coilType <= 3023; }

// Samples per channel in one data buffer.
int64_t BufferSamples(int32_t size, const TRawLayout& raw) {
  if (size <= 0) return 0;
  return size / (int64_t{raw.Channels} * raw.Width);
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

std::string SingleOutputName(const std::string& fiffName) { return BaseName(fiffName) + ".mat"; }

std::string NumberedOutputName(const std::string& fiffName, int number) {
  return BaseName(fiffName) + "_" + FormatFloat("00", number) + ".mat";
}

TRawLayout ScanRawData(TFiff& fiff) {
  TRawLayout raw;
  int32_t channels = 1;
  double sfreq = 1.0;
  bool sfreq_fixed = false;
  for (int32_t i = 0; i < fiff.FTagCount; ++i) {
    const TTagEntry& e = fiff.FTags[static_cast<size_t>(i)];
    if (e.Kind == kind::NChan) {
      fiff.SeekData(i);
      channels = fiff.ReadInt();
    } else if (e.Kind == kind::SFreq && !sfreq_fixed) {
      fiff.SeekData(i);
      sfreq = fiff.ReadFloat();
    } else if (e.Kind == kind::DataBuffer) {
      const std::string where = fiff.FFileName + ": data buffer at byte " + std::to_string(e.Position);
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
  for (int32_t i = 0; i < fiff.FTagCount && index < raw.Calibration.size(); ++i) {
    if (fiff.FTags[static_cast<size_t>(i)].Kind != kind::ChInfo) continue;
    fiff.SeekTag(i, kChannelKindOffset);
    const int32_t channel_kind = fiff.ReadInt();
    const double range = fiff.ReadFloat();
    const double cal = fiff.ReadFloat();
    const int32_t coil = fiff.ReadInt();
    double value = UnitFactor(channel_kind) * range * cal;
    if (IsFineCoil(coil)) value *= 100;
    raw.Calibration[index++] = value;
  }
  return raw;
}

TConversion::TConversion(TFiff& fiff, TForm2& form2, TCaptionSink& caption, int64_t maxBytes)
    : Fiff(fiff), Form2(form2), Caption(caption), MaxBytes(maxBytes) {}

std::vector<std::string> TConversion::Run() {
  FRaw = ScanRawData(Fiff);
  std::vector<std::string> written;
  try {
    if (Fiff.StreamSize() <= MaxBytes) {
      OutputPath = SingleOutputName(Fiff.FFileName);
      WriteOutputFile();
      WriteRawData(0);
      Form2.CloseOutput();
      written.push_back(OutputPath);
    } else {
      int number = 1;
      int32_t start = 1;
      do {
        OutputPath = NumberedOutputName(Fiff.FFileName, number);
        WriteOutputFile();
        start = WriteRawData(start);
        Form2.CloseOutput();
        written.push_back(OutputPath);
        ++number;
      } while (start > 0);
    }
  } catch (...) {
    Form2.AbortOutput();
    throw;
  }
  return written;
}

void TConversion::WriteOutputFile() {
  Form2.CreateOutput(OutputPath);
  Form2.WriteMatHeader();
  WriteChannelInformation();
  WriteProjectionVectors();
  WriteDigitizedPoints();
  WriteTransformations();
  WriteAveragedResponses();
  WriteBemModel();
  WriteMriVolume();
  WriteChannelNames();
  WriteExamDate();
  WriteExaminee();
}

int32_t TConversion::WriteRawData(int32_t start) {
  if (!FRaw.HasData) return 0;

  // Pass 1: the portion runs from the first buffer after start to the buffer
  // whose size makes the sum exceed the maximum (inclusive).
  int64_t sum = 0;
  int32_t limit = 0;
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    if (e.Kind != kind::DataBuffer || e.Position <= start) continue;
    sum += std::max(e.Size, 0);
    if (sum > MaxBytes) {
      limit = e.Position;
      break;
    }
  }
  const int32_t result = limit;
  if (limit == 0) limit = Fiff.FTags.back().Position;

  WriteCalibration();
  WriteSamples(start, limit);
  return result;
}

void TConversion::WriteCalibration() {
  const int32_t channels = FRaw.Channels;
  Form2.BeginDoubleMatrix("CalXRnge", channels + 1, 1);
  for (int32_t c = 0; c < channels; ++c) {
    Form2.PutDouble(8 * static_cast<size_t>(c), FRaw.Calibration[static_cast<size_t>(c)]);
  }
  Form2.PutDouble(8 * static_cast<size_t>(channels), FRaw.SFreq);
  Form2.WriteBuffer(8 * static_cast<size_t>(channels + 1));
}

void TConversion::WriteSamples(int32_t start, int32_t limit) {
  const int64_t channels = FRaw.Channels;
  const unsigned width = FRaw.Width;

  int64_t samples = 0;
  for (const TTagEntry& e : Fiff.FTags) {
    if (e.Kind == kind::DataBuffer && e.Position > start && e.Position <= limit) {
      samples += BufferSamples(e.Size, FRaw);
    }
  }
  if (samples > std::numeric_limits<int32_t>::max()) {
    throw TFormatError("cannot convert " + Fiff.FFileName + ": too many samples for one MAT variable");
  }
  const auto columns = static_cast<int32_t>(samples);
  const auto rows = static_cast<int32_t>(channels);
  switch (FRaw.SampleType) {
    case fifftype::Int:
      Form2.BeginInt32Matrix("raw_data", columns, rows);
      break;
    case fifftype::Float:
      Form2.BeginSingleMatrix("raw_data", columns, rows);
      break;
    case fifftype::Double:
      Form2.BeginDoubleMatrix("raw_data", columns, rows);
      break;
    default:
      Form2.BeginInt16Matrix("raw_data", columns, rows);
      break;
  }

  TCaptionRestorer restorer(Caption);
  TContentStream& stream = Fiff.Stream();
  // Whole samples per piece, so a buffer larger than MatBuffer goes in pieces.
  const size_t piece_limit = TForm2::kMatBufferSize / width * width;
  uint8_t* const buffer = Form2.MatBuffer.data();
  double seconds = 0.0;
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    if (e.Kind != kind::DataBuffer || e.Position <= start || e.Position > limit) continue;
    const int64_t g = BufferSamples(e.Size, FRaw);
    int64_t remaining = g * channels * width;
    stream.SetPosition(int64_t{e.Position} + 16);
    while (remaining > 0) {
      const size_t piece = static_cast<size_t>(std::min<int64_t>(remaining, piece_limit));
      stream.Read(buffer, piece);
      SwapBlock(buffer, buffer, piece / width, width);
      Form2.WriteBuffer(piece);
      remaining -= static_cast<int64_t>(piece);
    }
    seconds += static_cast<double>(g) / FRaw.SFreq;
    Caption.SetCaption("saving..." + FormatFloat("0.0", seconds) + "sec");
  }
  Form2.WriteZeros(TForm2::PaddingFor(static_cast<uint64_t>(samples * channels * width)));
}

std::vector<std::string> ConvertToMat(TFiff& fiff, TForm2& form2, const std::string& maxSizeCaption,
                                      TCaptionSink& caption) {
  const int64_t max_bytes = int64_t{StrToInt(maxSizeCaption)} * 1000000;
  TConversion conversion(fiff, form2, caption, max_bytes);
  return conversion.Run();
}

}  // namespace quorvel
