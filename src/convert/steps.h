#pragma once
// The steps of a conversion, each turning part of a recording index into MAT
// variables. A step gives its variables with their names, classes and
// shapes, all known from the index before anything is written (so the
// conversion knows the size of every output file in advance), and with what
// writes their values; the conversion writes the variables of its plan's
// steps in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "fiff/recording_index.h"
#include "fiff/tag_source.h"
#include "matfile/mat_array.h"
#include "matfile/mat_writer.h"

namespace quorvel {

// What every step reads.
struct TStepInput {
  const TRecordingIndex& Index;
  TTagSource& Source;
};

// One MAT variable of a step.
struct TVariable {
  std::string Name;
  TMatClass Class = TMatClass::Double;
  TMatDims Dims;                    // a numeric array's shape
  std::vector<std::string> Texts;   // a char variable's text, or a cell array's cells
  TMatWriter::TCellText CellForm = TMatWriter::TCellText::Whole;
  // Puts exactly Dims.Count() values into a numeric array.
  std::function<void(TMatArray&)> Values;

  // The bytes of its element in the file.
  uint64_t Bytes() const;
  void Write(TMatWriter& writer) const;
};
using TVariables = std::vector<TVariable>;

// The measurement information.
TVariables ChannelInformation(const TStepInput& in);
TVariables ProjectionVectors(const TStepInput& in);
TVariables DigitizedPoints(const TStepInput& in);
TVariables Transformations(const TStepInput& in);
TVariables ChannelNames(const TStepInput& in);
TVariables ExamDate(const TStepInput& in);
TVariables Examinee(const TStepInput& in);
// Averaged responses, BEM models and MRI volumes.
TVariables AveragedResponses(const TStepInput& in);
TVariables BemModel(const TStepInput& in);
TVariables MriVolume(const TStepInput& in);

// One output file's part of the raw data: the data buffers First to End - 1
// (indexes into TRawData::Buffers) and the samples per channel they hold.
struct TRawPortion {
  size_t First = 0;
  size_t End = 0;
  int64_t Samples = 0;
};

// The portions of the raw data: all of it in one, or, numbered, portions
// that each end with the buffer whose bytes make their sum exceed maxBytes
// (when the last buffer does, an empty portion follows it). Throws
// TFormatError for a portion of more samples than one MAT variable holds.
std::vector<TRawPortion> PlanRawPortions(const TStepInput& in, int64_t maxBytes, bool numbered);
// "CalXRnge" and the portion's "raw_data"; the copy of the samples shows
// its progress.
TVariables RawPortion(const TStepInput& in, const TRawPortion& portion, TProgressSink* progress);

}  // namespace quorvel
