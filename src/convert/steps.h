#pragma once
// The table of steps: the contract of every variable a conversion writes.
// Each step turns part of a recording index into MAT variables (variable.h);
// its row lists those variables as they are written (the name padded to
// eight characters, "MeasId__"), their classes, where they stand, whether
// every part of a split file repeats them or each part has its own, and what
// --no-subject does with them. The conversion writes the variables of its
// plan's steps in the table's order; the steps take their names from here,
// and the manual page and the loaders' list of variables are made from it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/output_names.h"
#include "convert/variable.h"
#include "fiff/recording_index.h"
#include "fiff/tag_source.h"

namespace quorvel {

class TProgressSink;
struct TRawPortion;

// The variable steps, in the order of the table.
enum class TVariableStep {
  ChannelInformation,
  ProjectionVectors,
  DigitizedPoints,
  Transformations,
  AveragedResponses,
  BemModel,
  MriVolume,
  ChannelNames,
  ExamDate,
  Examinee,
  RawData,
  // After the raw data.
  ChannelDescriptions,
  SampleNumbers,
  Annotations,
  EventList,
  DigitizedKinds,
  MeasurementDate,
  FileIdentity,
  Manifest,
};

// The names of the variables as they are written, each spelled here once. A
// run of "#" stands for the digits of a number, at least as many as there
// are "#" ("PCA_####": PCA_0001, ..., PCA_12345).
namespace varname {
inline constexpr char ChInform[] = "ChInform";
inline constexpr char ProjectionVector[] = "PCA_####";
inline constexpr char DigitPts[] = "DigitPts";
inline constexpr char Head2Mri[] = "HEAD2MRI";
inline constexpr char Meg2Head[] = "MEG2HEAD";
inline constexpr char AveragedResponse[] = "ave_####";
inline constexpr char AveNames[] = "AveNames";
inline constexpr char AveCount[] = "AveCount";
// A BEM model's surfaces: the last (or only) one under the plain names, the
// others with their number.
inline constexpr char BemNodes[] = "BEMnodes";
inline constexpr char BemNodesOfSurface[] = "BEMnodes_#";
inline constexpr char BemTriangles[] = "triangle";
inline constexpr char BemTrianglesOfSurface[] = "triangle_#";
inline constexpr char BemNormals[] = "NormNode";
inline constexpr char BemNormalsOfSurface[] = "NormNode_#";
inline constexpr char BemPotentials[] = "PtntlMtx";
inline constexpr char Volume3D[] = "Volume3D";
inline constexpr char Slice2Mr[] = "slice2MR";
inline constexpr char ChanName[] = "ChanName";
inline constexpr char BadChanl[] = "BadChanl";
inline constexpr char BadNames[] = "BadNames";
inline constexpr char ExamDate[] = "ExamDate";
inline constexpr char Examinee[] = "Examinee";
inline constexpr char CalXRnge[] = "CalXRnge";
inline constexpr char RawData[] = "raw_data";
inline constexpr char ChanLabels[] = "ChanLabels";
inline constexpr char ChanTypes[] = "ChanTypes";
inline constexpr char ChanUnits[] = "ChanUnits";
inline constexpr char CoilTypes[] = "CoilTypes";
inline constexpr char FirstSample[] = "FirstSample";
inline constexpr char DataGaps[] = "DataGaps";
inline constexpr char AnnotOnsets[] = "AnnotOnsets";
inline constexpr char AnnotDurations[] = "AnnotDurations";
inline constexpr char AnnotLabels[] = "AnnotLabels";
inline constexpr char EventList[] = "EventList";
inline constexpr char DigitKinds[] = "DigitKinds";
inline constexpr char MeasDateUtc[] = "MeasDateUTC";
inline constexpr char SourceFile[] = "SourceFile";
inline constexpr char NextFile[] = "NextFile";
inline constexpr char MeasId[] = "MeasId__";
inline constexpr char Manifest[] = "Manifest";
}  // namespace varname

// A name of the table with its "#" run spelled out: number in at least as
// many digits as the run has "#".
std::string NumberedName(std::string_view pattern, int64_t number);
// Whether name is one the pattern stands for.
bool NameFits(std::string_view pattern, std::string_view name);

// What --no-subject does with a variable (or with the summary's general
// section): nothing, leaves it out, or writes it in another form (a char
// variable's text as its digest, the same for the same text).
enum class TSubjectRule { Keep, LeaveOut, Replace };

// Where a variable stands in a MAT-file.
enum class TPlace {
  BeforeRawData,  // the measurement information, written into every part
  RawData,        // CalXRnge and raw_data
  AfterRawData,   // what analysis needs beside the samples, and the manifest
};

// Whether every part of a split file holds the same value of a variable, or
// each part its own.
enum class TPartShare { Repeated, Own };

struct TVariableSpec {
  const char* Name;  // as written; see varname
  std::vector<TMatClass> Classes;
  TPartShare Part;
  TSubjectRule NoSubject;
};

struct TStepInput;

struct TStep {
  TVariableStep Id;
  // Its name in the loaders' list ("ChannelInformation").
  const char* Name;
  // Its variables; those it writes appear in its row's order, except where
  // numbered ones interleave (a BEM model's surfaces).
  std::vector<TVariableSpec> Variables;
  // What they hold, in a sentence of the manual.
  const char* Holds;
  // Hands the variables to the sink; none for the raw data, which the
  // conversion writes in portions (RawPortion).
  void (*Make)(const TStepInput&, const TVariableSink&);
  TPlace Place;
  // Whether its variables convert what the file holds; those that only say
  // which file and measurement it is are, alone, nothing to convert.
  bool Content;
  // Whether the conversion from disk runs it (it takes the measurement
  // information and the raw data only, and what says which file it is).
  bool FromDisk;
};

// Every step, in the order the conversion runs them.
const std::vector<TStep>& StepTable();
const TStep& StepOf(TVariableStep id);
// The row's entry a variable of the step is written under; throws
// std::logic_error for a name or class its row does not list (a step that
// breaks the table's contract).
const TVariableSpec& SpecOf(const TStep& step, const TVariable& variable);

// --no-subject, applied in this one place: what happens to something whose
// rule is rule, when the option is given or not. The conversion applies it
// to every variable by its row, the summary to its general section.
TSubjectRule SubjectRuleInForce(bool noSubject, TSubjectRule rule);
// The summary's general section names and dates the person measured.
inline constexpr TSubjectRule kSummaryGeneralSection = TSubjectRule::LeaveOut;
// A variable in the form the rule Replace gives it.
TVariable Replaced(TVariable variable);

// Which steps a conversion runs, in which order, and how it names its files.
struct TConversionPlan {
  std::vector<TVariableStep> Steps;
  TNaming Naming = TNaming::SingleOrNumbered;

  // Every step, for a loaded file.
  static TConversionPlan Ordinary();
  // The measurement information, the raw data and what says which file it
  // is, always numbered: for a file read straight from disk.
  static TConversionPlan FromDisk();
  bool Has(TVariableStep step) const;
};

// What a run writes of one FIFF file, as the manifest tells it: the run's
// identifier, how the outputs are named, and the names (without folder) of
// all of them in order.
struct TRunOutputs {
  std::string Run;
  TNaming Naming = TNaming::SingleOrNumbered;
  std::vector<std::string> Files;
};

// What every step reads; the steps after the raw data also read which part
// of it the output file holds, and of which outputs.
struct TStepInput {
  const TRecordingIndex& Index;
  TTagSource& Source;
  const std::vector<TRawPortion>* Portions = nullptr;
  size_t Part = 0;
  const TRunOutputs* Outputs = nullptr;
};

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
// gaps, annotations, events, the kinds of the points, the date in UTC, the
// file's name and measurement, and the manifest the loaders read.
void ChannelDescriptions(const TStepInput& in, const TVariableSink& put);
void SampleNumbers(const TStepInput& in, const TVariableSink& put);
void AnnotationVariables(const TStepInput& in, const TVariableSink& put);
void EventListVariable(const TStepInput& in, const TVariableSink& put);
void DigitizedKinds(const TStepInput& in, const TVariableSink& put);
void MeasurementDateUtc(const TStepInput& in, const TVariableSink& put);
void FileIdentity(const TStepInput& in, const TVariableSink& put);
// The FIFF file's name without folder, as SourceFile holds it.
std::string SourceFileName(const TStepInput& in);
void ManifestVariable(const TStepInput& in, const TVariableSink& put);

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

// A part's place in the recording's own count of samples: the sample number
// of its first column, and the data skips within it (the column after which
// samples are missing, and how many), in order. A skip belongs to the part
// holding the buffer before it; the skips before the first buffer are counted
// in the recording's first sample. Found by search, so that each part of a
// file with a million skips looks at its own skips only.
struct TPartGap {
  int64_t Column = 0;
  int64_t Missing = 0;
};
int64_t PartFirstSample(const TStepInput& in);
void ForEachPartGap(const TStepInput& in, const std::function<void(const TPartGap&)>& gap);

}  // namespace quorvel
