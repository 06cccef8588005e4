#pragma once
// The steps of a conversion, each turning part of a recording index into MAT
// variables (variable.h), and the table that names them: their variables in
// the order they are written, and the plans they belong to. The conversion
// writes the variables of its plan's steps in the table's order, then the
// raw data.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "convert/conversion.h"
#include "convert/variable.h"
#include "fiff/recording_index.h"
#include "fiff/tag_source.h"

namespace quorvel {

// What every step reads.
struct TStepInput {
  const TRecordingIndex& Index;
  TTagSource& Source;
};

// Where a step hands its variables, one at a time and in order. A
// conversion runs its steps once to size its outputs and again for each
// output it writes, so that a file asking for a million variables (a date
// or a projection in every tag) never holds them all at once.
using TVariableSink = std::function<void(TVariable)>;

struct TStep {
  TVariableStep Id;
  // Its variables, in the order it writes them; "..." where they are numbered.
  const char* Variables;
  void (*Make)(const TStepInput&, const TVariableSink&);
  // Whether the conversion from disk runs it (it takes the measurement
  // information and the raw data only).
  bool FromDisk;
};

// Every step, in the order the conversion runs them.
const std::vector<TStep>& StepTable();
const TStep& StepOf(TVariableStep id);

// The measurement information.
void ChannelInformation(const TStepInput& in, const TVariableSink& put);
void ProjectionVectors(const TStepInput& in, const TVariableSink& put);
void DigitizedPoints(const TStepInput& in, const TVariableSink& put);
void Transformations(const TStepInput& in, const TVariableSink& put);
void ChannelNames(const TStepInput& in, const TVariableSink& put);
void ExamDate(const TStepInput& in, const TVariableSink& put);
void Examinee(const TStepInput& in, const TVariableSink& put);
// Averaged responses, BEM models and MRI volumes.
void AveragedResponses(const TStepInput& in, const TVariableSink& put);
void BemModel(const TStepInput& in, const TVariableSink& put);
void MriVolume(const TStepInput& in, const TVariableSink& put);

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
