/*
 * Decides before any writing whether a recording index holds something a MAT-file cannot store,
 * and throws TFormatError with the byte position of the first offending tag.
 * RefuseWhatCannotBeStored always checks the raw data, and checks the averaged responses and the
 * BEM model only when the conversion plan writes them. ConversionWarnings does not throw: it turns
 * an unusable MRI volume into a warning added to the index's own warnings. RefuseNothingToConvert
 * throws TRefusedError when the caller reports that no variable would be written, choosing the
 * most specific reason the index supports.
 */
#include "convert/refusals.h"

#include <limits>
#include <string>

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_limits.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/output_file.h"

namespace quorvel {

namespace {


// A channel count whose calibration vector (a value per channel, then the
// sampling frequency) has more columns than a MAT variable.
bool TooWideForCalibration(int32_t channels) { return int64_t{channels} + 1 > kMaxMatDimension; }

// Throws on the first raw-data condition a MAT-file cannot hold, and returns quietly when there is
// no raw data or no problem.
void RefuseRawData(const TRecordingIndex& index, const TTagSource& source) {
  using TKind = TBufferProblem::TKind;
  const TRawData& raw = index.Raw();
  if (!raw.HasData()) return;
  // Every refusal names the file and the byte position of the data buffer within it.
  const auto refusal = [&](int32_t tag, const std::string& why) {
    return TFormatError("cannot convert " + index.ShownName() + ": data buffer at byte " +
                        std::to_string(source.Tag(tag).Position) + why);
  };
  const auto too_wide = [&](int32_t tag, int32_t channels) {
    return refusal(tag, " follows a channel count of " + std::to_string(channels) + ", more than a MAT variable can hold");
  };
  const TBufferProblem& problem = raw.Problem;
  // Every buffer before the problem has the first one's channel count.
  const int32_t first = raw.Buffers.front();
  // When the problem is at the first buffer, no earlier buffer backs raw.Channels, so this width
  // check runs only otherwise. Because it runs before the problem switch, an over-wide count is
  // reported at the first buffer even when a later buffer also fails.
  if (problem.Tag != first && TooWideForCalibration(raw.Channels)) throw too_wide(first, raw.Channels);
  if (problem.Kind == TKind::None) return;
  // A buffer whose channel count was refused gets its own message carrying that count.
  if (problem.Kind == TKind::NoChannels) {
    throw refusal(problem.Tag, " follows a channel count of " + std::to_string(problem.Channels));
  }
  // The problem buffer's own count is tested for width first, so a count that is too wide is
  // reported instead of a type or count mismatch.
  if (TooWideForCalibration(problem.Channels)) throw too_wide(problem.Tag, problem.Channels);
  switch (problem.Kind) {
    case TKind::UnknownSampleType:
      throw refusal(problem.Tag, " holds samples of data type " + std::to_string(problem.Type) +
                                     "; only types 2, 16 (16-bit), 3 (32-bit), 4 (float) and 5 (double) can be stored");
    case TKind::OtherSampleType:
      throw refusal(problem.Tag, " holds samples of data type " + std::to_string(problem.Type) +
                                     " while earlier buffers hold type " + std::to_string(raw.SampleType));
    // Any remaining kind is a channel count that differs from the earlier buffers' count.
    default:
      throw refusal(problem.Tag, " has " + std::to_string(problem.Channels) +
                                     " channels while earlier buffers have " + std::to_string(raw.Channels));
  }
}

// Throws on the matrix problem the index recorded, then on the size of the NaN padding needed for
// missing values.
void RefuseAverages(const TRecordingIndex& index, const TTagSource& source) {
  using TKind = TAverageProblem::TKind;
  const TAverages& averages = index.Averages();
  const TAverageProblem& p = averages.Problem;
  const std::string where = "cannot convert " + index.ShownName() + ": the averaged matrix at byte " +
                            std::to_string(source.Tag(p.Tag).Position);
  // None falls through to the padding check; every other kind throws.
  switch (p.Kind) {
    case TKind::None: break;
    case TKind::NotSingles:
      throw TFormatError(where + " has type 0x" + HexText(p.Type) + "; only matrices of singles (0x" +
                         HexText(fifftype::FloatMatrix) + ") can be converted");
    case TKind::NoRoomForDimensions:
      throw TFormatError(where + " holds " + std::to_string(p.Size) + " bytes, too few for its dimensions");
    case TKind::CutShort: throw TFormatError(where + " is cut short by the end of the file");
    case TKind::NotTwoDimensions:
      throw TFormatError(where + " declares " + std::to_string(p.Dimensions) + " dimensions instead of 2");
    case TKind::CountsDoNotFill:
      throw TFormatError(where + " declares " + std::to_string(p.Samples) + " samples of " +
                         std::to_string(p.Channels) + " channels, which do not fill its " +
                         std::to_string(p.ValueBytes) + " bytes of values");
    case TKind::TimesWithoutChannels:
      throw TFormatError(where + " declares " + std::to_string(p.Samples) +
                         " samples of no channel: a time column without values");
    case TKind::OtherChannelCount:
      throw TFormatError(where + " holds " + std::to_string(p.Channels) + " channels while the channel count is " +
                         std::to_string(p.CountInForce));
    case TKind::TooManyChannels:
      throw TFormatError(where + " holds more channels than a MAT variable can have columns");
  }
  // Each missing value is a double of NaN; the bytes stop at the largest count.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Saturating: above max/8 the count is clamped to the largest int64, so multiplying by 8 cannot
  // overflow.
  const int64_t nan_bytes = averages.MissingValues > kMax / 8 ? kMax : 8 * averages.MissingValues;
  // The padding is refused when it exceeds the output bound for the input file's size, so a small
  // damaged file cannot demand a huge output.
  if (nan_bytes > OutputBound(index.FileSize())) {
    throw TFormatError("cannot convert " + index.ShownName() + ": its averaged channels would be completed with " +
                       std::to_string(nan_bytes) +
                       " bytes of NaN for values the file does not hold, more than four times its size");
  }
}

// Any part kind other than nodes, triangles and normals is named as the potential matrix.
const char* BemWhat(int32_t partKind) {
  switch (partKind) {
    case kind::BemNodes: return "the BEM node tag";
    case kind::BemTriangles: return "the BEM triangle tag";
    case kind::BemNormals: return "the BEM normal tag";
    default: return "the BEM potential matrix";
  }
}

void RefuseBem(const TRecordingIndex& index, const TTagSource& source) {
  using TKind = TBemProblem::TKind;
  const TBem& bem = index.Bem();
  const auto where = [&](int32_t tag, int32_t partKind) {
    return "cannot convert " + index.ShownName() + ": " + BemWhat(partKind) + " at byte " +
           std::to_string(source.Tag(tag).Position);
  };
  // The parts the index lists hold what they declare; the first of them too
  // large for a MAT variable, or the first that does not, refuses the model.
  const TBemPart* too_large = nullptr;
  for (const TBemPart& part : bem.Parts) {
    // The product is widened to int64 first, since int32 rows times columns can overflow; a part
    // of 100000 x 30000 needs 24,000,000,000 bytes of doubles.
    if (int64_t{part.Rows} * part.Columns * 8 > kMaxMatMatrixDataBytes) {
      too_large = &part;
      break;
    }
  }
  const TBemProblem& p = bem.Problem;
  // Both findings point at a tag, and the one with the lower tag is reported; a part that is too
  // large is reported outright when the index found no problem.
  if (too_large != nullptr && (p.Kind == TKind::None || too_large->Tag < p.Tag)) {
    throw TFormatError(where(too_large->Tag, too_large->Kind) + " holds " +
                       std::to_string(int64_t{too_large->Rows} * too_large->Columns) +
                       " values, more than one MAT variable can hold");
  }
  // With neither finding, the model is accepted.
  switch (p.Kind) {
    case TKind::None: return;
    case TKind::NoRoomForDimensions:
      throw TFormatError(where(p.Tag, p.PartKind) + " holds " + std::to_string(p.Size) +
                         " bytes, too few for its dimensions");
    case TKind::CutShort:
      throw TFormatError(where(p.Tag, p.PartKind) + " declares " + std::to_string(p.Size) +
                         " bytes but the file ends after " + std::to_string(p.Held));
    case TKind::NegativeDimensions:
      throw TFormatError(where(p.Tag, p.PartKind) + " declares negative dimensions " + std::to_string(p.Rows) +
                         " x " + std::to_string(p.Columns));
    case TKind::DimensionsExceedValues:
      throw TFormatError(where(p.Tag, p.PartKind) + " declares " + std::to_string(p.Rows) + " x " +
                         std::to_string(p.Columns) + " values but holds only " + std::to_string(p.Values));
  }
}

}  // namespace

// The first throw stops the remaining checks, so only one refusal is ever reported; a damaged
// average or BEM model does not refuse a conversion that leaves it out.
void RefuseWhatCannotBeStored(const TRecordingIndex& index, const TTagSource& source, const TConversionPlan& plan) {
  RefuseRawData(index, source);
  if (plan.Has(TVariableStep::AveragedResponses)) RefuseAverages(index, source);
  if (plan.Has(TVariableStep::BemModel)) RefuseBem(index, source);
}

TWarnings ConversionWarnings(const TRecordingIndex& index, const TTagSource& source, const TConversionPlan& plan) {
  using TKind = TVolumeProblem::TKind;
  // Starts from a copy of the index's own warnings and only adds to that copy.
  TWarnings warnings = index.Warnings();
  const TMri& mri = index.Mri();
  // An MRI problem matters only when the plan writes an MRI volume.
  if (!plan.Has(TVariableStep::MriVolume) || mri.Problem.Kind == TKind::None) return warnings;
  const int32_t at = source.Tag(mri.Problem.FirstTag).Position;
  const std::string where = "the MRI data tags (the first at byte " + std::to_string(at) + ") ";
  // SlicesTooSmall has its own message; any other kind is reported as tags running past the end of
  // the file.
  if (mri.Problem.Kind == TKind::SlicesTooSmall) {
    warnings.Add(TDamage::NoMriVolume, index.ShownName(), at,
                 where + "hold " + std::to_string(mri.Problem.SliceBytes) + " bytes each, too few for slices of " +
                     std::to_string(mri.VolumeWidth) + " x " + std::to_string(mri.VolumeHeight) +
                     " pixels: no MRI volume is converted");
  } else {
    warnings.Add(TDamage::NoMriVolume, index.ShownName(), at,
                 where + "run " + std::to_string(mri.Problem.MissingBytes) +
                     " bytes past the end of the file: no MRI volume is converted");
  }
  return warnings;
}

// Does nothing unless the caller found that no variable would be written; otherwise it always
// throws.
void RefuseNothingToConvert(const TRecordingIndex& index, const TConversionPlan& plan, bool writesNoVariable) {
  if (!writesNoVariable) return;
  const auto counted = [](int64_t n, const char* one, const char* many) {
    return GroupedText(n) + " " + (n == 1 ? one : many);
  };
  std::string why = "it holds no recording, average, BEM model or MRI slice";
  const TMri& mri = index.Mri();
  // Points before the slopes tag take priority over the MRI explanation; without either, the
  // general reason set just above stands.
  if (index.PointsBeforeSlopes() > 0) {
    const int64_t n = index.PointsBeforeSlopes();
    why = counted(n, "digitised point", "digitised points") + " before any HPI-slopes tag " + (n == 1 ? "is" : "are") +
          " not converted";
  } else if (!mri.Slices.empty() && plan.Has(TVariableStep::MriVolume)) {
    const std::string slices = counted(static_cast<int64_t>(mri.Slices.size()), "MRI slice", "MRI slices");
    // Slices with no slice-to-MRI transformation get that reason; with transformations present,
    // the volume still could not be assembled.
    why = mri.SliceTransformations.empty() ? "no slice-to-MRI transformation comes with its " + slices
                                           : "no MRI volume can be made of its " + slices;
  }
  throw TRefusedError(index.FileName(), "nothing to convert: " + why);
}

}  // namespace quorvel
