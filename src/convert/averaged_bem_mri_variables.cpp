// Averaged responses, BEM models and MRI volumes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/steps.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_array.h"
#include "platform/endian.h"
#include "platform/format.h"

namespace quorvel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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

// Column k of a per-channel average: channel k's values scaled by its factor,
// cut or completed with NaN to the average's rows.
void WriteGivenChannel(const TStepInput& in, TMatArray& matrix, const TAverage& average, size_t k) {
  const TAveragedChannel& channel = in.Index.Averages().GivenOf(average)[k];
  const int64_t n = std::min(channel.Held(in.Source), average.Rows);
  const double factor = in.Index.Channels().AverageFactor(static_cast<int64_t>(k) + 1, channel.Tag);
  TTagSource& source = in.Source;
  source.SeekData(channel.Tag);
  if (channel.ShortForm) {
    const double offset = source.ReadFloat();
    const double scale = source.ReadFloat();
    for (int64_t j = 0; j < n; ++j) matrix.PutDouble((source.ReadShort() * scale + offset) * factor);
  } else {
    for (int64_t j = 0; j < n; ++j) matrix.PutDouble(source.ReadFloat() * factor);
  }
  for (int64_t j = n; j < average.Rows; ++j) matrix.PutDouble(kNaN);
}

// A whole condition: column k is channel k's row of the matrix, scaled.
void WriteMatrixChannels(const TStepInput& in, TMatArray& matrix, const TAverage& average) {
  for (int32_t c = 0; c < average.Channels; ++c) {
    const double factor = in.Index.Channels().AverageFactor(int64_t{c} + 1, average.MatrixTag);
    const int64_t row = in.Source.DataPosition(average.MatrixTag) + int64_t{c} * average.Rows * 4;
    ForEachWord(in.Source, row, average.Rows, [&](uint32_t w) { matrix.PutDouble(SingleOf(w) * factor); });
  }
}

// Which condition each "ave_" variable is, in their order: the comment of its
// evoked block ("" without one) and its number of averages (NaN without one).
void AddAverageLabels(const TStepInput& in, const TVariableSink& put) {
  const std::vector<TAverage>& averages = in.Index.Averages().List;
  if (averages.empty()) return;
  put(CellVariable(varname::AveNames, averages.size(), [&in, &averages](size_t k) {
    const int32_t comment = in.Index.CommentTagOf(averages[k]);
    return comment == kNoTag ? std::string() : in.Source.TagText(comment);
  }));
  put(NumericVariable(varname::AveCount, TMatClass::Double,
                                      {.Rows = 1, .Columns = static_cast<int32_t>(averages.size())},
                                      [&in, &averages](TMatArray& counts) {
                                        for (const TAverage& average : averages) {
                                          const int32_t count = in.Index.CountTagOf(average);
                                          counts.PutDouble(count == kNoTag
                                                               ? kNaN
                                                               : static_cast<double>(in.Source.TagInt(count).value()));
                                        }
                                      }));
}

// The values of an average: its channels, then the time column.
void WriteAverage(const TStepInput& in, const TAverage& average, TMatArray& matrix) {
  if (average.Matrix) {
    WriteMatrixChannels(in, matrix, average);
  } else {
    for (size_t k = 0; k < static_cast<size_t>(average.GivenCount); ++k) WriteGivenChannel(in, matrix, average, k);
    // The channels that did not come are NaN columns.
    const int64_t missing = (average.Channels - int64_t{average.GivenCount}) * average.Rows;
    for (int64_t v = 0; v < missing; ++v) matrix.PutDouble(kNaN);
  }
  const TAverageTiming timing = in.Index.AverageTimingAt(average.TimingTag);
  for (int64_t j = 0; j < average.Rows; ++j) matrix.PutDouble(timing.At(j));
}

// The variable of a BEM part: surface k of n > 1 (but the last) gets its
// number after the name, so every surface can be reached while a reader that
// keeps the last of a name sees the same as before.
std::string BemName(const TBem& bem, const TBemPart& part) {
  if (part.Kind == kind::BemPotSolution) return varname::BemPotentials;
  const bool numbered = part.Surface != 0 && part.Surface != bem.SurfaceCount;
  if (part.Kind == kind::BemNodes) {
    return numbered ? NumberedName(varname::BemNodesOfSurface, part.Surface) : varname::BemNodes;
  }
  if (part.Kind == kind::BemTriangles) {
    return numbered ? NumberedName(varname::BemTrianglesOfSurface, part.Surface) : varname::BemTriangles;
  }
  return numbered ? NumberedName(varname::BemNormalsOfSurface, part.Surface) : varname::BemNormals;
}

}  // namespace

void AveragedResponses(const TStepInput& in, const TVariableSink& put) {
  int64_t number = 0;
  for (const TAverage& average : in.Index.Averages().List) {
    put(NumericVariable(NumberedName(varname::AveragedResponse, ++number),
                                        TMatClass::Double,
                                        {.Rows = static_cast<int32_t>(average.Rows), .Columns = average.Channels + 1},
                                        [&in, &average](TMatArray& matrix) { WriteAverage(in, average, matrix); }));
  }
  AddAverageLabels(in, put);
}

// Values in file order fill the columns one after another; the potential
// matrix, far larger than the writer's buffer, leaves in buffer-sized blocks.
void BemModel(const TStepInput& in, const TVariableSink& put) {
  for (const TBemPart& part : in.Index.Bem().Parts) {
    put(NumericVariable(
        BemName(in.Index.Bem(), part), TMatClass::Double, {.Rows = part.Rows, .Columns = part.Columns},
        [&in, &part](TMatArray& matrix) {
          const int64_t values = int64_t{part.Rows} * part.Columns;
          const int64_t at = in.Source.DataPosition(part.Tag);
          if (part.Kind == kind::BemTriangles) {
            ForEachWord(in.Source, at, values, [&](uint32_t w) { matrix.PutDouble(static_cast<int32_t>(w)); });
          } else {
            ForEachWord(in.Source, at, values, [&](uint32_t w) { matrix.PutDouble(SingleOf(w)); });
          }
        }));
  }
}

// --- MRI volume ---

namespace {

// One slice of width x height pixels stored row after row at position, into
// the column-major page of a uint8 array: assembled a band of whole columns
// at a time (a column taller than the band in pieces), so a slice that fits
// goes out with one write. Bytes past the end of the file read as 0.
void WriteSlice(TTagSource& source, TMatArray& volume, std::vector<uint8_t>& band_bytes, int64_t position,
                int64_t width, int64_t height) {
  if (width == 0 || height == 0) return;
  const auto kBand = static_cast<int64_t>(band_bytes.size());
  const int64_t band = std::clamp<int64_t>(kBand / height, 1, width);
  std::vector<uint8_t> row(static_cast<size_t>(band));
  uint8_t* out = band_bytes.data();
  for (int64_t c0 = 0; c0 < width; c0 += band) {
    const int64_t columns = std::min(band, width - c0);
    if (columns * height <= kBand) {
      for (int64_t r = 0; r < height; ++r) {
        source.SetPosition(position + r * width + c0);
        source.ReadBytes(row.data(), static_cast<size_t>(columns));
        for (int64_t c = 0; c < columns; ++c) out[c * height + r] = row[static_cast<size_t>(c)];
      }
      volume.WriteValues(out, static_cast<size_t>(columns * height));
      continue;
    }
    for (int64_t r0 = 0; r0 < height; r0 += kBand) {
      const int64_t rows = std::min(kBand, height - r0);
      for (int64_t r = 0; r < rows; ++r) {
        source.SetPosition(position + (r0 + r) * width + c0);
        out[r] = source.ReadByte();
      }
      volume.WriteValues(out, static_cast<size_t>(rows));
    }
  }
}

}  // namespace

void MriVolume(const TStepInput& in, const TVariableSink& put) {
  const TMri& mri = in.Index.Mri();
  // Slices larger than the tags that hold them would be made up of bytes the
  // slices do not have; slices of differing sizes cannot form one volume:
  // no MRI variable at all.
  if (mri.Problem.Kind != TVolumeProblem::TKind::None || mri.SliceTransformations.empty() || !mri.SizesAgree) return;
  if (!mri.Slices.empty()) {
    // One page per MRI data tag.
    put(NumericVariable(varname::Volume3D, TMatClass::UInt8,
                                        {.Rows = mri.VolumeHeight,
                                         .Columns = mri.VolumeWidth,
                                         .Pages = static_cast<int32_t>(mri.Slices.size())},
                                        [&in, &mri](TMatArray& volume) {
                                          std::vector<uint8_t> band(TMatWriter::kBufferBytes);
                                          for (const TMriSlice& slice : mri.Slices) {
                                            WriteSlice(in.Source, volume, band, in.Source.DataPosition(slice.Tag),
                                                       mri.VolumeWidth, mri.VolumeHeight);
                                          }
                                        }));
  }
  put(NumericVariable(
      varname::Slice2Mr, TMatClass::Double,
      {.Rows = 3, .Columns = 8, .Pages = static_cast<int32_t>(mri.SliceTransformations.size())},
      [&in, &mri](TMatArray& slices) {
        for (const int32_t k : mri.SliceTransformations) {
          double elements[TCoordTrans::kValues];
          ReadCoordTrans(in.Source, in.Index.Transformations()[static_cast<size_t>(k)].Tag).ToMatrix(elements);
          for (const double value : elements) slices.PutDouble(value);
        }
      }));
}

}  // namespace quorvel
