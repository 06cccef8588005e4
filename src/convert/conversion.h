#pragma once
// The conversion of one FIFF file into MAT-files: the measurement variables
// that a plan names, then the calibration vector and the raw data, in one
// MAT-file or in numbered ones when the file is larger than the maximum
// output size. It reads through a tag source, so the same steps serve a file
// loaded by TFiff and a file walked straight from disk.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/progress.h"
#include "fiff/fiff.h"
#include "fiff/tag_source.h"
#include "matfile/mat_writer.h"
#include "platform/output_file.h"

namespace quorvel {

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

// What the data buffers of a file hold, found before anything is written.
struct TRawLayout {
  bool HasData = false;
  int32_t Channels = 1;     // channel count in effect at the data buffers
  int32_t SampleType = 0;   // the buffers' FIFF data type
  unsigned Width = 2;       // bytes per sample
  double SFreq = 1.0;       // sampling frequency (1.0 when the file gives none)
  std::vector<double> Calibration;  // one factor per channel, NaN when missing
};

// Reads the layout of the source's data buffers. Throws TFormatError for
// buffers of a type that cannot be stored faithfully, mixed types, or a
// channel count that is not positive or changes between buffers.
TRawLayout ScanRawData(TTagSource& source);

// Refuse, before anything is written, the averaged and BEM data that cannot
// be stored faithfully; each throws TFormatError naming the file and the
// tag's byte position. ScanMatrixAverages checks every matrix-form average
// inside an evoked block (type, trailer, size, channel count);
// ScanBemModel checks that every BEM surface and potential tag holds the
// values its layout declares.
void ScanMatrixAverages(TTagSource& source);
// Refuses a file whose per-channel averages declare far more channels or
// samples than the file holds: completing them with NaN would make a MAT-file
// more than four times (plus 1 MiB) the size of the input.
void ScanAverageFiller(TTagSource& source, TForm2& form2);
// Why the MRI slices cannot form a volume when width x height is more than the
// data tags hold (in the file, or by their size words); empty when they can.
std::string MriSlicesMismatch(TTagSource& source);
void ScanBemModel(TTagSource& source);

// The state one conversion shares with its steps.
class TConversion {
 public:
  TConversion(TTagSource& source, TForm2& form2, TCaptionSink& caption, int64_t maxBytes,
              TConversionPlan plan = TConversionPlan::Ordinary());

  // Writes all output files; returns their paths in order.
  std::vector<std::string> Run();

  // Writes the header and the plan's measurement variables into the output
  // file, which Run has created.
  void WriteOutputFile();
  // Writes "CalXRnge" and "raw_data" for the data buffers after start; returns
  // the start of the next portion, or 0 when no raw data is left.
  int32_t WriteRawData(int32_t start);

  // The variable steps.
  void WriteChannelInformation();
  void WriteProjectionVectors();
  void WriteDigitizedPoints();
  void WriteTransformations();
  void WriteAveragedResponses();
  void WriteBemModel();
  void WriteMriVolume();
  void WriteChannelNames();
  void WriteExamDate();
  void WriteExaminee();

  TTagSource& Source;
  TForm2& Form2;
  TCaptionSink& Caption;
  int64_t MaxBytes;
  TConversionPlan Plan;
  std::string OutputPath;
  // The outputs of the run this conversion belongs to, when it keeps them: an
  // output that would replace an input or one written earlier in the run is
  // refused before it is created.
  TOutputClaims* Claims = nullptr;
  // What could not be converted as the file declares it (the file's last tag
  // cut short by its end), one message each naming the file and the byte
  // position; found before the first file is written.
  std::vector<std::string> Warnings;

 private:
  void RunStep(TVariableStep step);
  std::string OutputName(int number, bool numbered) const;
  // The indexes of the channel information tags taken: a repeated set of
  // channel information starts again at scan number 1 and is not taken twice.
  std::vector<int32_t> AcceptedChannels();
  void FindCutShortData();
  void WriteCalibration();
  void WriteSamples(int32_t start, int32_t limit);

  TRawLayout FRaw;
};

// Converts a loaded FIFF file with the maximum output size given as the
// caption of the size button ("300" means 300,000,000 bytes). Returns the
// files written.
std::vector<std::string> ConvertToMat(TFiff& fiff, TForm2& form2, const std::string& maxSizeCaption,
                                      TCaptionSink& caption);

}  // namespace quorvel
