#pragma once
// The steps of a conversion, each turning part of a recording index into MAT
// variables; the conversion runs the steps of its plan in order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/conversion.h"
#include "fiff/recording_index.h"
#include "fiff/tag_source.h"
#include "matfile/mat_writer.h"

namespace quorvel {

// What every step reads and where it writes.
struct TStepInput {
  const TRecordingIndex& Index;
  TTagSource& Source;
  TMatWriter& Writer;
};

// The measurement information.
void WriteChannelInformation(const TStepInput& in);
void WriteProjectionVectors(const TStepInput& in);
void WriteDigitizedPoints(const TStepInput& in);
void WriteTransformations(const TStepInput& in);
void WriteChannelNames(const TStepInput& in);
void WriteExamDate(const TStepInput& in);
void WriteExaminee(const TStepInput& in);
// Averaged responses, BEM models and MRI volumes.
void WriteAveragedResponses(const TStepInput& in);
void WriteBemModel(const TStepInput& in);
void WriteMriVolume(const TStepInput& in);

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
// "CalXRnge" and the portion's "raw_data".
void WriteRawPortion(const TStepInput& in, const TRawPortion& portion, TProgressSink* progress);

}  // namespace quorvel
