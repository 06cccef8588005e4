// The conversion driver: which files a conversion writes and what goes into
// each, in order.
#include "convert/conversion.h"

#include <algorithm>

#include "convert/steps.h"
#include "fiff/tag_kinds.h"
#include "platform/error.h"
#include "platform/output_group.h"
#include "platform/format.h"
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

TConversion::TConversion(TTagSource& source, const TRecordingIndex& index, TMatWriter& writer,
                         TConversionOptions options, TConversionPlan plan)
    : FSource(source), FIndex(index), FWriter(writer), FOptions(std::move(options)), FPlan(std::move(plan)) {}

// The outputs of a compressed file are named as those of the file it holds:
// "run1.fif.gz" gives "run1.mat".
std::string NamedAfter(const TTagSource& source) {
  const std::string& name = source.FileName();
  constexpr std::string_view kGz = ".gz";
  if (!source.Compressed() || !name.ends_with(kGz) || FileNameOf(name).size() == kGz.size()) return name;
  return name.substr(0, name.size() - kGz.size());
}

std::string TConversion::OutputName(int number, bool numbered) const {
  const std::string input = NamedAfter(FSource);
  std::string name;
  if (FPlan.Naming == TNaming::AlwaysNumbered) {
    name = Numbered(WithoutLastOfName(input, 4), number);
  } else {
    name = numbered ? NumberedOutputName(input, number) : SingleOutputName(input);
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

void TConversion::CollectWarnings() {
  FWarnings = FIndex.Warnings();
  if (FPlan.Has(TVariableStep::MriVolume) && !FIndex.Mri().Mismatch.empty()) {
    FWarnings.push_back(FIndex.Mri().Mismatch);
  }
}

void TConversion::CollectNotes() {
  const TRawData& raw = FIndex.Raw();
  FNotes.clear();
  for (const TRawData::TSkip& skip : raw.Skips) {
    FNotes.push_back(FIndex.ShownName() + ": " + FormatFloat("#,##0", static_cast<double>(skip.Missing)) +
                     " samples of each channel are missing after sample " +
                     FormatFloat("#,##0", static_cast<double>(skip.After)) + " (the data skip at byte " +
                     std::to_string(FSource.Tag(skip.Tag).Position) + " of " + std::to_string(skip.Buffers) +
                     (skip.Buffers == 1 ? " buffer" : " buffers") + "); raw_data runs on without them");
  }
  if (!raw.NextFile.empty()) {
    FNotes.push_back(FIndex.ShownName() + ": the recording continues in " + ShownPath(raw.NextFile) +
                     ", a file of its own: convert it too and join the parts");
  }
}

TVariables TConversion::MeasurementVariables(const TStepInput& in) const {
  TVariables variables;
  for (const TVariableStep step : FPlan.Steps) {
    TVariables more;
    switch (step) {
      case TVariableStep::ChannelInformation: more = ChannelInformation(in); break;
      case TVariableStep::ProjectionVectors: more = ProjectionVectors(in); break;
      case TVariableStep::DigitizedPoints: more = DigitizedPoints(in); break;
      case TVariableStep::Transformations: more = Transformations(in); break;
      case TVariableStep::AveragedResponses: more = AveragedResponses(in); break;
      case TVariableStep::BemModel: more = BemModel(in); break;
      case TVariableStep::MriVolume: more = MriVolume(in); break;
      case TVariableStep::ChannelNames: more = ChannelNames(in); break;
      case TVariableStep::ExamDate: more = ExamDate(in); break;
      case TVariableStep::Examinee: more = Examinee(in); break;
    }
    for (TVariable& variable : more) variables.push_back(std::move(variable));
  }
  return variables;
}

namespace {

// "12 x 306 values", "306 cells".
std::string CountsOf(const TVariable& variable) {
  if (variable.Class == TMatClass::Cell) return std::to_string(variable.Texts.size()) + " cells";
  if (variable.Class == TMatClass::Char) return std::to_string(variable.Texts.front().size()) + " characters";
  const TMatDims& d = variable.Dims;
  return std::to_string(d.Rows) + " x " + std::to_string(d.Columns) +
         (d.Pages > 0 ? " x " + std::to_string(d.Pages) : "") + " values";
}

std::string Grouped(uint64_t n) { return FormatFloat("#,##0", static_cast<double>(n)); }

}  // namespace

// No file of N bytes makes more than OutputBound(N) bytes of output, whatever
// its counts say: the outputs' sizes are known before anything is written,
// and a file whose outputs would exceed the bound is refused, naming the
// variable that takes the most and its counts.
void TConversion::CheckOutputBound(const TVariables& measurement, const std::vector<TVariables>& raw) const {
  constexpr uint64_t kHeaderBytes = 128;
  const uint64_t files = raw.size();
  uint64_t total = files * kHeaderBytes;
  const TVariable* largest = nullptr;
  uint64_t largest_bytes = 0;
  const auto add = [&](const TVariable& variable, uint64_t times) {
    const uint64_t bytes = times * variable.Bytes();
    total += bytes;
    if (bytes > largest_bytes) {
      largest = &variable;
      largest_bytes = bytes;
    }
  };
  for (const TVariable& variable : measurement) add(variable, files);
  for (const TVariables& part : raw) {
    for (const TVariable& variable : part) add(variable, 1);
  }
  const int64_t input = FSource.StreamSize();
  if (total <= static_cast<uint64_t>(OutputBound(input)) || largest == nullptr) return;
  const bool repeated = files > 1 && largest_bytes > largest->Bytes();
  throw TFormatError("cannot convert " + FIndex.ShownName() + ": its MAT-files would take " + Grouped(total) +
                     " bytes, more than four times its " + Grouped(static_cast<uint64_t>(input)) +
                     " bytes and 1 MiB; most of them would be " + largest->Name + " of " + CountsOf(*largest) +
                     (repeated ? " in each of " + std::to_string(files) + " files" : "") +
                     ", more than the file holds");
}

// What a file holds that a conversion does not take, when it takes nothing:
// a MAT-file without a variable would be reported as a conversion.
void TConversion::RefuseNothingToConvert(const TVariables& measurement, const std::vector<TVariables>& raw) const {
  if (!measurement.empty()) return;
  for (const TVariables& part : raw) {
    if (!part.empty()) return;
  }
  const auto counted = [](int64_t n, const char* one, const char* many) {
    return Grouped(static_cast<uint64_t>(n)) + " " + (n == 1 ? one : many);
  };
  std::string why = "it holds no recording, average, BEM model or MRI slice";
  const TMri& mri = FIndex.Mri();
  if (FIndex.PointsBeforeSlopes() > 0) {
    const int64_t n = FIndex.PointsBeforeSlopes();
    why = counted(n, "digitised point", "digitised points") + " before any HPI-slopes tag " +
          (n == 1 ? "is" : "are") + " not converted";
  } else if (!mri.Slices.empty() && FPlan.Has(TVariableStep::MriVolume)) {
    const std::string slices = counted(static_cast<int64_t>(mri.Slices.size()), "MRI slice", "MRI slices");
    why = mri.SliceTransformations.empty() ? "no slice-to-MRI transformation comes with its " + slices
                                           : "no MRI volume can be made of its " + slices;
  }
  throw TRefusedError("nothing to convert: " + why);
}

std::vector<std::string> TConversion::Run() {
  // Everything that could refuse the file is found before any file exists.
  Refuse();
  CollectWarnings();
  CollectNotes();
  const TStepInput in{FIndex, FSource};
  const bool numbered = FPlan.Naming == TNaming::AlwaysNumbered || FSource.StreamSize() > FOptions.MaxBytes;
  const std::vector<TRawPortion> portions = PlanRawPortions(in, FOptions.MaxBytes, numbered);
  const TVariables measurement = MeasurementVariables(in);
  std::vector<TVariables> raw;
  for (const TRawPortion& portion : portions) raw.push_back(RawPortion(in, portion, FOptions.Progress));
  CheckOutputBound(measurement, raw);
  RefuseNothingToConvert(measurement, raw);

  // The parts stand or fall together: a conversion that fails (or is
  // stopped) on a part removes those it wrote before, and its error names them.
  TOutputGroup group;
  std::vector<std::string> written;
  try {
    for (size_t part = 0; part < portions.size(); ++part) {
      const std::string path = OutputName(static_cast<int>(part) + 1, numbered);
      if (FOptions.Claims != nullptr) FOptions.Claims->Claim(path, FIndex.FileName());
      TMatFileScope file(FWriter, path);
      for (const TVariable& variable : measurement) variable.Write(FWriter);
      for (const TVariable& variable : raw[part]) variable.Write(FWriter);
      file.Commit();
      written.push_back(path);
    }
  } catch (const std::exception& e) {
    group.Discard();
    RethrowWith(e, group.RemovedNote());
  }
  group.Keep();
  return written;
}

}  // namespace quorvel
