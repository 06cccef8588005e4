// The raw data: the calibration vector with the sampling frequency as its
// last element, and the samples of one portion exactly as the data buffers
// hold them; and where a portion lies in the recording's count of samples.
#include <algorithm>
#include <limits>

#include "convert/conversion.h"
#include "convert/steps.h"
#include "convert/write_behind.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_array.h"
#include "platform/endian.h"
#include "platform/error.h"
#include "platform/large_buffer.h"

namespace quorvel {

namespace {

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

// Ends the progress of an output file however its raw data ends.
class TProgressEnd {
 public:
  explicit TProgressEnd(TProgressSink* sink) : FSink(sink) {}
  ~TProgressEnd() {
    if (FSink != nullptr) FSink->EndSeconds();
  }
  TProgressEnd(const TProgressEnd&) = delete;
  TProgressEnd& operator=(const TProgressEnd&) = delete;

 private:
  TProgressSink* FSink;
};

int64_t BufferSamples(const TStepInput& in, size_t k) {
  return in.Index.Raw().SamplesIn(in.Source.DataBytesInFile(in.Index.Raw().Buffers[k]));
}

}  // namespace

std::vector<TRawPortion> PlanRawPortions(const TStepInput& in, int64_t maxBytes, bool numbered) {
  const std::vector<int32_t>& buffers = in.Index.Raw().Buffers;
  std::vector<TRawPortion> portions;
  size_t first = 0;
  for (;;) {
    TRawPortion portion{first, buffers.size(), 0};
    int64_t sum = 0;
    bool exceeded = false;
    for (size_t k = first; k < buffers.size() && numbered; ++k) {
      sum += in.Source.DataBytesInFile(buffers[k]);
      if (sum > maxBytes) {
        portion.End = k + 1;
        exceeded = true;
        break;
      }
    }
    for (size_t k = portion.First; k < portion.End; ++k) portion.Samples += BufferSamples(in, k);
    if (portion.Samples > std::numeric_limits<int32_t>::max()) {
      throw TFormatError("cannot convert " + in.Index.ShownName() + ": too many samples for one MAT variable");
    }
    portions.push_back(portion);
    if (!exceeded) return portions;
    first = portion.End;
  }
}

// The samples of a portion as the buffers hold them, in pieces of whole
// samples: this thread reads and swaps one while a second thread writes the
// one before, so the copy takes about as long as its slower half. Buffers
// smaller than a piece share one: a handover between the threads per buffer
// would make a file of many small buffers a hundred times slower to copy.
static void CopySamples(const TStepInput& in, const TRawPortion& portion, TProgressSink* progress, TMatArray& data) {
  const TRawData& raw = in.Index.Raw();
  const int64_t channels = raw.Channels;
  const unsigned width = raw.Width;
  TProgressEnd progress_end(progress);
  TContentStream& stream = in.Source.Stream();
  const size_t piece_limit = kRawPieceBytes / width * width;
  TLargeBuffer pieces(kRawPieceBytes * kRawPieces);
  TWriteBehind writer(pieces.Data(), kRawPieceBytes, kRawPieces,
                      [&data](uint8_t* bytes, size_t n) { data.WriteValues(bytes, n); });
  uint8_t* piece = nullptr;
  size_t filled = 0;
  double seconds = 0.0;
  for (size_t k = portion.First; k < portion.End; ++k) {
    const int32_t i = raw.Buffers[k];
    const int64_t g = BufferSamples(in, k);
    int64_t remaining = g * channels * width;
    stream.SetPosition(in.Source.DataPosition(i));
    while (remaining > 0) {
      if (piece == nullptr) {
        piece = writer.Take();
        filled = 0;
      }
      const size_t n = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(piece_limit - filled)));
      stream.Read(piece + filled, n);
      SwapBlock(piece + filled, piece + filled, n / width, width);
      filled += n;
      remaining -= static_cast<int64_t>(n);
      if (filled == piece_limit) {
        writer.Hand(filled);
        piece = nullptr;
      }
    }
    seconds += static_cast<double>(g) / raw.SFreq;
    if (progress != nullptr) progress->ShowSeconds(seconds);
  }
  if (piece != nullptr) writer.Hand(filled);
  writer.Finish();
}

TVariables RawPortion(const TStepInput& in, const TRawPortion& portion, TProgressSink* progress) {
  const TRawData& raw = in.Index.Raw();
  if (!raw.HasData()) return {};
  return {NumericVariable(varname::CalXRnge, TMatClass::Double, {.Rows = 1, .Columns = raw.Channels + 1},
                          [&raw](TMatArray& cal) {
                            // Channels without a record have no factor.
                            constexpr double kNoFactor = std::numeric_limits<double>::quiet_NaN();
                            for (int32_t k = 0; k < raw.Channels; ++k) {
                              cal.PutDouble(static_cast<size_t>(k) < raw.Calibration.size() ? raw.Calibration[k]
                                                                                             : kNoFactor);
                            }
                            cal.PutDouble(raw.SFreq);
                          }),
          NumericVariable(varname::RawData, SampleClass(raw.SampleType),
                          {.Rows = raw.Channels, .Columns = static_cast<int32_t>(portion.Samples)},
                          [&in, portion, progress](TMatArray& data) { CopySamples(in, portion, progress, data); })};
}

int64_t PartFirstSample(const TStepInput& in) {
  const TRawData& raw = in.Index.Raw();
  const size_t first = (*in.Portions)[in.Part].First;
  int64_t columns_before = 0, missing_before = 0;
  for (size_t k = 0; k < first && k < raw.Buffers.size(); ++k) columns_before += BufferSamples(in, k);
  // The skips before the first buffer are in the recording's first sample.
  const int32_t first_tag = first < raw.Buffers.size() ? raw.Buffers[first] : std::numeric_limits<int32_t>::max();
  for (const TRawData::TSkip& skip : raw.Skips) {
    if (skip.Tag > raw.Buffers.front() && skip.Tag < first_tag) missing_before += skip.Missing;
  }
  return raw.FirstSample + columns_before + missing_before;
}

void ForEachPartGap(const TStepInput& in, const std::function<void(const TPartGap&)>& gap) {
  const TRawData& raw = in.Index.Raw();
  const TRawPortion& portion = (*in.Portions)[in.Part];
  if (portion.First >= raw.Buffers.size()) return;
  int64_t columns_before = 0;
  for (size_t k = 0; k < portion.First; ++k) columns_before += BufferSamples(in, k);
  // The skips after the portion's first buffer and before the next portion's.
  const auto by_tag = [](const TRawData::TSkip& skip, int32_t tag) { return skip.Tag < tag; };
  const auto from = std::lower_bound(raw.Skips.begin(), raw.Skips.end(), raw.Buffers[portion.First], by_tag);
  const auto to = portion.End < raw.Buffers.size()
                      ? std::lower_bound(from, raw.Skips.end(), raw.Buffers[portion.End], by_tag)
                      : raw.Skips.end();
  for (auto skip = from; skip != to; ++skip) gap({skip->After - columns_before, skip->Missing});
}

}  // namespace quorvel
