#pragma once
// The conversion of one FIFF file into MAT-files: the measurement variables
// that a plan names, then the calibration vector and the raw data, in one
// MAT-file or in numbered ones when the file is larger than the maximum
// output size. Everything it writes comes from the file's recording index;
// the tag source is read only for the values themselves (samples, epochs,
// matrices, pixels, texts).
#include <functional>
#include <string>
#include <vector>

#include "convert/output_names.h"
#include "convert/settings.h"
#include "convert/steps.h"
#include "convert/variable.h"
#include "fiff/recording_index.h"
#include "fiff/tag_source.h"
#include "matfile/mat_writer.h"
#include "platform/output_file.h"
#include "platform/warnings.h"

namespace quorvel {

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

class TConversion {
 public:
  // progress and claims may be null. With claims, an output that would
  // replace an input of the run or one written earlier in it is refused
  // before it is created.
  TConversion(TTagSource& source, const TRecordingIndex& index, TMatWriter& writer, TSettings settings,
              TConversionPlan plan = TConversionPlan::Ordinary(), TProgressSink* progress = nullptr,
              TOutputClaims* claims = nullptr);

  // Writes all output files and returns their paths in order. Whatever
  // refuses the file (TFormatError naming it) is found before the first
  // output exists; a file of which no variable would be written is refused
  // (TRefusedError, "nothing to convert: ...") and gets no MAT-file.
  std::vector<std::string> Run();

  // What was said of the file before its conversion (its summary), in
  // bytes: what is said and what is written stay together within the output
  // bound, which the conversion's own warnings and notes count in too.
  void CountSaid(int64_t bytes) { FSaid += bytes; }

  // What could not be converted as the file declares it, each naming the
  // file and the byte position; known once Run has begun.
  const TWarnings& Warnings() const { return FWarnings; }
  // What a researcher needs to know of a file that converts as it declares
  // (it continues in another file, it skips samples), one message each.
  const std::vector<std::string>& Notes() const { return FNotes; }

 private:
  std::string OutputName(int part, bool numbered) const;
  void CollectNotes();
  // Hands the variables of the plan's steps before or after the raw data to
  // put, one at a time; content set when one of them is about what the file
  // holds.
  void ForEachStepVariable(const TStepInput& in, TPlace place, bool* content, const TVariableSink& put) const;
  // partInputs: each part's input, when what comes after the raw data is
  // counted too.
  void CheckOutputBound(const TStepInput& in, const std::vector<TStepInput>* partInputs,
                        const std::vector<TVariables>& raw, bool* content) const;

  TTagSource& FSource;
  const TRecordingIndex& FIndex;
  TMatWriter& FWriter;
  TSettings FSettings;
  TConversionPlan FPlan;
  TProgressSink* FProgress;
  TOutputClaims* FClaims;
  TWarnings FWarnings;
  std::vector<std::string> FNotes;
  int64_t FSaid = 0;
};

}  // namespace quorvel
