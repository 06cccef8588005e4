// The conversion driver: which files a conversion writes and what goes into
// each, in order.
#include "convert/conversion.h"

#include <algorithm>

#include "convert/steps.h"
#include "fiff/tag_kinds.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

std::string Numbered(const std::string& base, int number) {
  return base + "_" + FormatFloat("00", number) + ".mat";
}

// The kinds whose data some conversion step reads.
bool IsConvertedKind(int32_t k) {
  switch (k) {
    case kind::NChan: case kind::SFreq: case kind::ChInfo: case kind::MeasDate: case kind::FirstSample:
    case kind::LastSample: case kind::DigPoint: case kind::BadChannels: case kind::CoordTrans:
    case kind::AveSamples: case kind::FirstTime: case kind::DataBuffer: case kind::AveData:
    case kind::FirstName: case kind::MiddleName: case kind::LastName: case kind::BirthDay: case kind::Sex:
    case kind::MriPixelData: case kind::MriWidth: case kind::MriHeight: case kind::BemNodes:
    case kind::BemTriangles: case kind::BemNormals: case kind::BemPotSolution: case kind::ProjVectors:
      return true;
    default:
      return false;
  }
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

TConversion::TConversion(TTagSource& source, const TRecordingIndex& index, TMatWriter& writer,
                         TConversionOptions options, TConversionPlan plan)
    : FSource(source), FIndex(index), FWriter(writer), FOptions(std::move(options)), FPlan(std::move(plan)) {}

std::string TConversion::OutputName(int number, bool numbered) const {
  std::string name;
  if (FPlan.Naming == TNaming::AlwaysNumbered) {
    name = Numbered(WithoutLastOfName(FIndex.FileName(), 4), number);
  } else {
    name = numbered ? NumberedOutputName(FIndex.FileName(), number) : SingleOutputName(FIndex.FileName());
  }
  if (FOptions.OutputFolder.empty()) return name;
  return FOptions.OutputFolder + "/" + FileNameOf(name);
}

// What refuses the file for the steps of the plan, in the order they would
// meet it.
void TConversion::Refuse() const {
  const std::string& raw = FIndex.Raw().Refusal;
  if (!raw.empty()) throw TFormatError(raw);
  if (FPlan.Has(TVariableStep::AveragedResponses) && !FIndex.Averages().Refusal.empty()) {
    throw TFormatError(FIndex.Averages().Refusal);
  }
  if (FPlan.Has(TVariableStep::BemModel) && !FIndex.Bem().Refusal.empty()) throw TFormatError(FIndex.Bem().Refusal);
}

// Tags follow each other without gaps, so only the last one can run past the
// end of the file; what of it the file holds is converted, and the loss said.
void TConversion::CollectWarnings() {
  FWarnings = FIndex.Warnings();
  const int32_t last = FIndex.CutShortTag();
  if (last != kNoTag && IsConvertedKind(FSource.Tag(last).Kind)) {
    const TTagEntry& e = FSource.Tag(last);
    const int64_t held = FSource.DataBytesInFile(last);
    const TRawData& raw = FIndex.Raw();
    const std::string early = FormatFloat("#,##0", static_cast<double>(e.Size - held)) + " bytes early";
    if (e.Kind == kind::DataBuffer) {
      const int64_t lost = raw.SamplesIn(e.Size) - raw.SamplesIn(held);
      FWarnings.push_back(FIndex.FileName() + ": the last data buffer (at byte " + std::to_string(e.Position) +
                          ") ends " + early + ": " + FormatFloat("#,##0", static_cast<double>(lost)) +
                          " samples of " + std::to_string(raw.Channels) + " channels are not converted");
    } else {
      FWarnings.push_back(FIndex.FileName() + ": the last tag (kind " + std::to_string(e.Kind) + " at byte " +
                          std::to_string(e.Position) + ") ends " + early +
                          ": only the bytes the file holds are converted");
    }
  }
  if (FPlan.Has(TVariableStep::MriVolume) && !FIndex.Mri().Mismatch.empty()) {
    FWarnings.push_back(FIndex.Mri().Mismatch);
  }
}

void TConversion::CollectNotes() {
  const TRawData& raw = FIndex.Raw();
  FNotes.clear();
  for (const TRawData::TSkip& skip : raw.Skips) {
    FNotes.push_back(FIndex.FileName() + ": " + FormatFloat("#,##0", static_cast<double>(skip.Missing)) +
                     " samples of each channel are missing after sample " +
                     FormatFloat("#,##0", static_cast<double>(skip.After)) + " (the data skip at byte " +
                     std::to_string(FSource.Tag(skip.Tag).Position) + " of " + std::to_string(skip.Buffers) +
                     (skip.Buffers == 1 ? " buffer" : " buffers") + "); raw_data runs on without them");
  }
  if (!raw.NextFile.empty()) {
    FNotes.push_back(FIndex.FileName() + ": the recording continues in " + raw.NextFile +
                     ", a file of its own: convert it too and join the parts");
  }
}

void TConversion::WriteMeasurementVariables() {
  const TStepInput in{FIndex, FSource, FWriter};
  for (const TVariableStep step : FPlan.Steps) {
    switch (step) {
      case TVariableStep::ChannelInformation: WriteChannelInformation(in); break;
      case TVariableStep::ProjectionVectors: WriteProjectionVectors(in); break;
      case TVariableStep::DigitizedPoints: WriteDigitizedPoints(in); break;
      case TVariableStep::Transformations: WriteTransformations(in); break;
      case TVariableStep::AveragedResponses: WriteAveragedResponses(in); break;
      case TVariableStep::BemModel: WriteBemModel(in); break;
      case TVariableStep::MriVolume: WriteMriVolume(in); break;
      case TVariableStep::ChannelNames: WriteChannelNames(in); break;
      case TVariableStep::ExamDate: WriteExamDate(in); break;
      case TVariableStep::Examinee: WriteExaminee(in); break;
    }
  }
}

std::vector<std::string> TConversion::Run() {
  // Everything that could refuse the file is found before any file exists.
  Refuse();
  CollectWarnings();
  CollectNotes();
  const TStepInput in{FIndex, FSource, FWriter};
  const bool numbered =
      FPlan.Naming == TNaming::AlwaysNumbered || FSource.StreamSize() > FOptions.MaxBytes;
  const std::vector<TRawPortion> portions = PlanRawPortions(in, FOptions.MaxBytes, numbered);
  std::vector<std::string> written;
  for (size_t part = 0; part < portions.size(); ++part) {
    const std::string path = OutputName(static_cast<int>(part) + 1, numbered);
    if (FOptions.Claims != nullptr) FOptions.Claims->Claim(path, FIndex.FileName());
    TMatFileScope file(FWriter, path);
    WriteMeasurementVariables();
    if (FIndex.Raw().HasData()) WriteRawPortion(in, portions[part], FOptions.Progress);
    file.Commit();
    written.push_back(path);
  }
  return written;
}

}  // namespace quorvel
