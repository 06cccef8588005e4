// The conversion driver: which files a conversion writes and what goes into
// each, in order.
#include "convert/conversion.h"

#include <algorithm>

#include "convert/refusals.h"
#include "convert/steps.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/output_group.h"
#include "platform/paths.h"

namespace quorvel {

TConversion::TConversion(TTagSource& source, const TRecordingIndex& index, TMatWriter& writer, TSettings settings,
                         TConversionPlan plan, TProgressSink* progress, TOutputClaims* claims)
    : FSource(source),
      FIndex(index),
      FWriter(writer),
      FSettings(std::move(settings)),
      FPlan(FSettings.NoSubject ? plan.WithoutSubject() : std::move(plan)),
      FProgress(progress),
      FClaims(claims) {}

std::string TConversion::OutputName(int part, bool numbered) const {
  const std::string name = FiffOutputName(NamedAfter(FIndex.FileName(), FSource.Compressed()), FPlan.Naming, numbered, part);
  return PlacedIn(FSettings.OutputFolder, name);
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

TVariables TConversion::StepVariables(const TStepInput& in, bool afterRawData, bool* content) const {
  const TStep::TPlace place = afterRawData ? TStep::TPlace::AfterRawData : TStep::TPlace::BeforeRawData;
  TVariables variables;
  for (const TVariableStep id : FPlan.Steps) {
    const TStep& step = StepOf(id);
    if (step.Place != place) continue;
    for (TVariable& variable : step.Make(in)) {
      if (step.Content) *content = true;
      variables.push_back(std::move(variable));
    }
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

std::vector<std::string> TConversion::Run() {
  // Everything that could refuse the file is found before any file exists.
  RefuseWhatCannotBeStored(FIndex, FSource, FPlan);
  FWarnings = ConversionWarnings(FIndex, FSource, FPlan);
  CollectNotes();
  const TStepInput in{FIndex, FSource, nullptr, 0, FSettings.NoSubject};
  const int64_t max_bytes = FSettings.MaxSize.Bytes();
  const bool numbered = FPlan.Naming == TNaming::AlwaysNumbered || FSource.StreamSize() > max_bytes;
  const std::vector<TRawPortion> portions = PlanRawPortions(in, max_bytes, numbered);
  bool content = false;
  const TVariables measurement = StepVariables(in, false, &content);
  // Each output file's own: its portion of the raw data, and what lies after it.
  std::vector<TVariables> parts;
  for (const TRawPortion& portion : portions) {
    parts.push_back(RawPortion(in, portion, FProgress));
    content = content || !parts.back().empty();
  }
  // The bound is kept by the raw data and what comes before it, and then by
  // all; what comes after it is made only for a file that may have it.
  CheckOutputBound(measurement, parts);
  // What the variables write their values from lives until they are written.
  std::vector<TStepInput> part_inputs;
  for (size_t part = 0; part < portions.size(); ++part) {
    part_inputs.push_back({FIndex, FSource, &portions, part, FSettings.NoSubject});
  }
  for (size_t part = 0; part < portions.size(); ++part) {
    for (TVariable& variable : StepVariables(part_inputs[part], true, &content)) {
      parts[part].push_back(std::move(variable));
    }
  }
  CheckOutputBound(measurement, parts);
  RefuseNothingToConvert(FIndex, FPlan, !content);

  // The parts stand or fall together: a conversion that fails (or is
  // stopped) on a part removes those it wrote before, and its error names them.
  TOutputGroup group;
  std::vector<std::string> written;
  try {
    for (size_t part = 0; part < portions.size(); ++part) {
      const std::string path = OutputName(static_cast<int>(part) + 1, numbered);
      if (FClaims != nullptr) FClaims->Claim(path, FIndex.FileName());
      TMatFileScope file(FWriter, path);
      for (const TVariable& variable : measurement) variable.Write(FWriter);
      for (const TVariable& variable : parts[part]) variable.Write(FWriter);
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
