#pragma once
// ConvertToMat: one loaded FIFF file into one MAT-file, or into numbered
// MAT-files when the file is larger than the maximum output size.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/progress.h"
#include "fiff/fiff.h"
#include "matfile/mat_writer.h"

namespace quorvel {

// Output name of a conversion: the FIFF file's path without its extension
// (everything before its last "."), then ".mat" or "_NN.mat".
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

// Reads the layout of fiff's data buffers. Throws TFormatError for buffers of
// a type that cannot be stored faithfully, mixed types, or a channel count
// that is not positive or changes between buffers.
TRawLayout ScanRawData(TFiff& fiff);

// The state one ConvertToMat call shares with its steps.
class TConversion {
 public:
  TConversion(TFiff& fiff, TForm2& form2, TCaptionSink& caption, int64_t maxBytes);

  // Writes all output files; returns their paths in order.
  std::vector<std::string> Run();

  // Creates the file named by OutputPath and writes the header and all
  // measurement variables into it; leaves the file open.
  void WriteOutputFile();
  // Writes "CalXRnge" and "raw_data" for the data buffers after start; returns
  // the start of the next portion, or 0 when no raw data is left.
  int32_t WriteRawData(int32_t start);

  // The measurement-variable steps, in the order they appear in every file.
  void WriteChannelInformation();    // "ChInform"
  void WriteProjectionVectors();     // "PCA_0001", ...
  void WriteDigitizedPoints();       // "DigitPts"
  void WriteTransformations();       // "MEG2HEAD", "HEAD2MRI"
  void WriteAveragedResponses();     // "ave_0001", ...
  void WriteBemModel();              // "BEMnodes", "triangle", "NormNode", "PtntlMtx"
  void WriteMriVolume();             // "Volume3D", "slice2MR"
  void WriteChannelNames();          // "ChanName", "BadChanl"
  void WriteExamDate();              // "ExamDate"
  void WriteExaminee();              // "Examinee"

  TFiff& Fiff;
  TForm2& Form2;
  TCaptionSink& Caption;
  int64_t MaxBytes;
  std::string OutputPath;
  // Scratch shared by the variable steps; each step resets what it uses.
  std::vector<int32_t> PositionList;
  int32_t FoundCounter = 0;
  bool ScanFlag = false;

 private:
  // Writes a double matrix of columns x rows values; value(k) gives element k
  // in column-major order, called once per element in order. The data go out
  // in MatBuffer-sized pieces, so no variable is limited by the buffer.
  void WriteDoubleMatrix(const std::string& name, int32_t columns, int32_t rows,
                         const std::function<double(int64_t)>& value);
  // Fills PositionList with the position of each accepted channel information
  // tag + offset and sets FoundCounter to their number; returns the index of
  // the first accepted tag, or -1.
  int32_t AcceptChannels(int32_t offset);
  // Reads the 24 values of a coordinate transformation at the position into
  // the 3 x 8 column-major layout of the MAT variables.
  void ReadTransformation(double (&elements)[24]);
  void WriteCalibration();
  void WriteSamples(int32_t start, int32_t limit);

  TRawLayout FRaw;
};

// Converts fiff with the maximum output size given as the caption of the size
// button ("300" means 300,000,000 bytes). Returns the files written.
std::vector<std::string> ConvertToMat(TFiff& fiff, TForm2& form2, const std::string& maxSizeCaption,
                                      TCaptionSink& caption);

}  // namespace quorvel
