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

struct TRawPortion;

// What every step reads; the steps after the raw data also read which part
// of it the output file holds.
struct TStepInput {
  const TRecordingIndex& Index;
  TTagSource& Source;
  const std::vector<TRawPortion>* Portions = nullptr;
  size_t Part = 0;
  // Whether the outputs leave out what names or dates the person measured.
  bool NoSubject = false;
};


struct TStep {
  // Where its variables go: with the measurement information before the raw
  // data, or after the raw data (each output file's own).
  enum class TPlace { BeforeRawData, AfterRawData };
  TVariableStep Id;
  // Its variables, in the order it writes them; "..." where they are numbered.
  const char* Variables;
  // What they hold, in a sentence of the manual.
  const char* Holds;
  void (*Make)(const TStepInput&, const TVariableSink&);
  TPlace Place;
  // Whether its variables convert what the file holds; those that only say
  // which file and measurement it is are, alone, nothing to convert.
  bool Content;
  // Whether they name or date the person measured.
  bool Subject;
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
// After the raw data: the channels in raw_data's rows, sample numbers and
// gaps, annotations, events, the kinds of the points, the date in UTC, and
// the file's name and measurement.
void ChannelDescriptions(const TStepInput& in, const TVariableSink& put);
void SampleNumbers(const TStepInput& in, const TVariableSink& put);
void AnnotationVariables(const TStepInput& in, const TVariableSink& put);
void EventListVariable(const TStepInput& in, const TVariableSink& put);
void DigitizedKinds(const TStepInput& in, const TVariableSink& put);
void MeasurementDateUtc(const TStepInput& in, const TVariableSink& put);
void FileIdentity(const TStepInput& in, const TVariableSink& put);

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
