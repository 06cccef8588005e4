#pragma once
// The conversion of one FIFF file into MAT-files: the measurement variables
// that a plan names, then the calibration vector and the raw data, in one
// MAT-file or in numbered ones when the file is larger than the maximum
// output size. Everything it writes comes from the file's recording index;
// the tag source is read only for the values themselves (samples, epochs,
// matrices, pixels, texts).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fiff/recording_index.h"
#include "fiff/tag_source.h"
#include "matfile/mat_writer.h"
#include "platform/output_file.h"

namespace quorvel {

// The maximum output sizes a user chooses from, in megabytes, and the one in
// force at start.
inline constexpr std::array<int, 6> kMaxOutputSizes = {20, 50, 100, 200, 300, 400};
inline constexpr int kDefaultMaxOutputSize = 300;
// The maximum output size in bytes: a megabyte is 1,000,000 bytes here.
inline constexpr int64_t MaxOutputBytes(int megabytes) { return int64_t{megabytes} * 1000000; }

// Where a conversion shows how far it is: the seconds of raw data written
// into the current output file.
class TProgressSink {
 public:
  virtual ~TProgressSink() = default;
  // The raw data of an output file is being written: seconds of it so far
  // (samples when the file gives no sampling frequency).
  virtual void ShowSeconds(double seconds) = 0;
  // The raw data of that output file is written, or its writing stopped.
  virtual void EndSeconds() = 0;
};

// The settings of one conversion.
struct TConversionOptions {
  int64_t MaxBytes = MaxOutputBytes(kDefaultMaxOutputSize);
  // The folder the outputs go into; empty: the input's own folder.
  std::string OutputFolder;
  TProgressSink* Progress = nullptr;
  // The outputs of the run the conversion belongs to: an output that would
  // replace an input or one written earlier in the run is refused before it
  // is created.
  TOutputClaims* Claims = nullptr;
};

// The variable steps, each writing the variables named beside it.
enum class TVariableStep {
  ChannelInformation,  // "ChInform"
  ProjectionVectors,   // "PCA_0001", ...
  DigitizedPoints,     // "DigitPts"
  Transformations,     // "MEG2HEAD", "HEAD2MRI"
  AveragedResponses,   // "ave_0001", ...
  BemModel,            // "BEMnodes", "triangle", "NormNode", "PtntlMtx"
  MriVolume,           // "Volume3D", "slice2MR"
  ChannelNames,        // "ChanName", "BadChanl"
  ExamDate,            // "ExamDate"
  Examinee,            // "Examinee"
};

// How the output files of a conversion are named.
enum class TNaming {
  // base + ".mat" when the file is not larger than the maximum output size,
  // else base + "_01.mat", "_02.mat", ...; base is the path without its
  // extension.
  SingleOrNumbered,
  // Always numbered, from the path without the last four characters of its
  // name (the ".fif"; never more than the name).
  AlwaysNumbered,
};

// Which steps a conversion runs, in which order, and how it names its files.
struct TConversionPlan {
  std::vector<TVariableStep> Steps;
  TNaming Naming = TNaming::SingleOrNumbered;

  // Every step, for a loaded file.
  static TConversionPlan Ordinary();
  // The measurement information and the raw data only, always numbered: for
  // a file read straight from disk.
  static TConversionPlan FromDisk();
  bool Has(TVariableStep step) const;
};

// Output names: the FIFF file's path without the extension of its name, then
// ".mat" or "_NN.mat" (three digits from 100).
std::string SingleOutputName(const std::string& fiffName);
std::string NumberedOutputName(const std::string& fiffName, int number);
// The path a FIFF file's outputs are named after: its own, without ".gz"
// when it is gzip-compressed.
std::string NamedAfter(const TTagSource& source);

struct TStepInput;
struct TVariable;
using TVariables = std::vector<TVariable>;

class TConversion {
 public:
  TConversion(TTagSource& source, const TRecordingIndex& index, TMatWriter& writer, TConversionOptions options,
              TConversionPlan plan = TConversionPlan::Ordinary());

  // Writes all output files and returns their paths in order. Whatever
  // refuses the file (TFormatError naming it) is found before the first
  // output exists; a file of which no variable would be written is refused
  // (TRefusedError, "nothing to convert: ...") and gets no MAT-file.
  std::vector<std::string> Run();

  // What could not be converted as the file declares it, one message each
  // naming the file and the byte position; known once Run has begun.
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  // What a researcher needs to know of a file that converts as it declares
  // (it continues in another file, it skips samples), one message each.
  const std::vector<std::string>& Notes() const { return FNotes; }

 private:
  std::string OutputName(int number, bool numbered) const;
  void Refuse() const;
  void CollectWarnings();
  void CollectNotes();
  TVariables MeasurementVariables(const TStepInput& in) const;
  void CheckOutputBound(const TVariables& measurement, const std::vector<TVariables>& raw) const;
  void RefuseNothingToConvert(const TVariables& measurement, const std::vector<TVariables>& raw) const;

  TTagSource& FSource;
  const TRecordingIndex& FIndex;
  TMatWriter& FWriter;
  TConversionOptions FOptions;
  TConversionPlan FPlan;
  std::vector<std::string> FWarnings;
  std::vector<std::string> FNotes;
};

}  // namespace quorvel
