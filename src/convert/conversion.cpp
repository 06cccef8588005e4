// The conversion driver: which files a conversion writes and what goes into
// each, in order.
#include "convert/conversion.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/output_file.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

std::string Numbered(const std::string& base, int number) {
  return base + "_" + FormatFloat("00", number) + ".mat";
}

}  // namespace

TConversionPlan TConversionPlan::Ordinary() {
  return {{TVariableStep::ChannelInformation, TVariableStep::ProjectionVectors, TVariableStep::DigitizedPoints,
           TVariableStep::Transformations, TVariableStep::AveragedResponses, TVariableStep::BemModel,
           TVariableStep::MriVolume, TVariableStep::ChannelNames, TVariableStep::ExamDate,
           TVariableStep::Examinee},
          TNaming::SingleOrNumbered};
}

TConversionPlan TConversionPlan::FromDisk() {
  return {{TVariableStep::ChannelInformation, TVariableStep::ProjectionVectors, TVariableStep::DigitizedPoints,
           TVariableStep::Transformations, TVariableStep::ChannelNames, TVariableStep::ExamDate,
           TVariableStep::Examinee},
          TNaming::AlwaysNumbered};
}

bool TConversionPlan::Has(TVariableStep step) const {
  return std::find(Steps.begin(), Steps.end(), step) != Steps.end();
}

std::string SingleOutputName(const std::string& fiffName) { return WithoutExtension(fiffName) + ".mat"; }

std::string NumberedOutputName(const std::string& fiffName, int number) {
  return Numbered(WithoutExtension(fiffName), number);
}

TConversion::TConversion(TTagSource& source, TForm2& form2, TCaptionSink& caption, int64_t maxBytes,
                         TConversionPlan plan)
    : Source(source), Form2(form2), Caption(caption), MaxBytes(maxBytes), Plan(std::move(plan)) {}

std::string TConversion::OutputName(int number, bool numbered) const {
  if (Plan.Naming == TNaming::AlwaysNumbered) return Numbered(WithoutLastOfName(Source.FFileName, 4), number);
  if (!numbered) return SingleOutputName(Source.FFileName);
  return NumberedOutputName(Source.FFileName, number);
}

std::vector<std::string> TConversion::Run() {
  // Everything that could refuse the file is found before any file exists.
  FRaw = ScanRawData(Source);
  if (Plan.Has(TVariableStep::AveragedResponses)) {
    ScanMatrixAverages(Source);
    ScanAverageFiller(Source, Form2);
  }
  if (Plan.Has(TVariableStep::BemModel)) ScanBemModel(Source);
  FindCutShortData();
  if (Plan.Has(TVariableStep::MriVolume)) {
    if (std::string mismatch = MriSlicesMismatch(Source); !mismatch.empty()) Warnings.push_back(mismatch);
  }
  const bool numbered = Plan.Naming == TNaming::AlwaysNumbered || Source.StreamSize() > MaxBytes;
  std::vector<std::string> written;
  int number = 1;
  int32_t start = numbered ? 1 : 0;
  do {
    OutputPath = OutputName(number, numbered);
    if (Claims != nullptr) Claims->Claim(OutputPath, Source.FFileName);
    TOutputScope file(Form2.MatOutput(), OutputPath);
    WriteOutputFile();
    start = WriteRawData(start);
    file.Commit();
    written.push_back(OutputPath);
    ++number;
  } while (numbered && start > 0);
  return written;
}

void TConversion::WriteOutputFile() {
  Form2.WriteMatHeader();
  for (const TVariableStep step : Plan.Steps) RunStep(step);
}

void TConversion::RunStep(TVariableStep step) {
  switch (step) {
    case TVariableStep::ChannelInformation: WriteChannelInformation(); break;
    case TVariableStep::ProjectionVectors: WriteProjectionVectors(); break;
    case TVariableStep::DigitizedPoints: WriteDigitizedPoints(); break;
    case TVariableStep::Transformations: WriteTransformations(); break;
    case TVariableStep::AveragedResponses: WriteAveragedResponses(); break;
    case TVariableStep::BemModel: WriteBemModel(); break;
    case TVariableStep::MriVolume: WriteMriVolume(); break;
    case TVariableStep::ChannelNames: WriteChannelNames(); break;
    case TVariableStep::ExamDate: WriteExamDate(); break;
    case TVariableStep::Examinee: WriteExaminee(); break;
  }
}

std::vector<std::string> ConvertToMat(TFiff& fiff, TForm2& form2, const std::string& maxSizeCaption,
                                      TCaptionSink& caption) {
  const int64_t max_bytes = int64_t{StrToInt(maxSizeCaption)} * 1000000;
  return TConversion(fiff, form2, caption, max_bytes).Run();
}

}  // namespace quorvel
