// The conversion driver: which files a conversion writes and what goes into
// each, in order.
#include "convert/conversion.h"

#include <algorithm>
#include <limits>

#include "convert/refusals.h"
#include "convert/steps.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/output_group.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// Skips noted one by one; more share the last note.
constexpr size_t kNotedSkips = 100;


// What saying a line costs, on standard output and standard error alike
// ("quorvel: warning: " and the line's end included).
int64_t SaidTwice(const std::string& line) { return 2 * (static_cast<int64_t>(line.size()) + 32); }

}  // namespace

TConversion::TConversion(TTagSource& source, const TRecordingIndex& index, TMatWriter& writer, TSettings settings,
                         TConversionPlan plan, TProgressSink* progress, TOutputClaims* claims)
    : FSource(source),
      FIndex(index),
      FWriter(writer),
      FSettings(std::move(settings)),
      FPlan(std::move(plan)),
      FProgress(progress),
      FClaims(claims) {}

std::string TConversion::OutputName(int part, bool numbered) const {
  const std::string name = FiffOutputName(NamedAfter(FIndex.FileName(), FSource.Compressed()), FPlan.Naming, numbered, part);
  return PlacedIn(FSettings.OutputFolder, name);
}

void TConversion::CollectNotes() {
  const TRawData& raw = FIndex.Raw();
  FNotes.clear();
  const std::string shown = FIndex.ShownName();
  // A recording has a few skips, each worth a note; the skips past the
  // first hundred (a damaged file may hold a million) share one.
  const size_t noted = raw.Skips.size() <= kNotedSkips ? raw.Skips.size() : kNotedSkips - 1;
  for (size_t k = 0; k < noted; ++k) {
    const TRawData::TSkip& skip = raw.Skips[k];
    FNotes.push_back(shown + ": " + GroupedText(skip.Missing) + " samples of each channel are missing after sample " +
                     GroupedText(skip.After) + " (the data skip at byte " + std::to_string(FSource.Tag(skip.Tag).Position) +
                     " of " + std::to_string(skip.Buffers) + (skip.Buffers == 1 ? " buffer" : " buffers") +
                     "); raw_data runs on without them");
  }
  if (noted < raw.Skips.size()) {
    int64_t missing = 0;
    for (size_t k = noted; k < raw.Skips.size(); ++k) {
      missing = raw.Skips[k].Missing > std::numeric_limits<int64_t>::max() - missing ? std::numeric_limits<int64_t>::max()
                                                                                    : missing + raw.Skips[k].Missing;
    }
    FNotes.push_back(shown + ": " + GroupedText(static_cast<int64_t>(raw.Skips.size() - noted)) +
                     " more data skips, from byte " + GroupedText(int64_t{FSource.Tag(raw.Skips[noted].Tag).Position}) + " to byte " +
                     GroupedText(int64_t{FSource.Tag(raw.Skips.back().Tag).Position}) + ", leave out " + GroupedText(missing) +
                     " samples of each channel in all; raw_data runs on without them");
  }
  if (!raw.NextFile.empty()) {
    FNotes.push_back(FIndex.ShownName() + ": the recording continues in " + ShownPath(raw.NextFile) +
                     ", a file of its own: convert it too and join the parts");
  }
}

// Each variable under its row's entry, as --no-subject has it written.
void TConversion::ForEachStepVariable(const TStepInput& in, TPlace place, bool* content,
                                      const TVariableSink& put) const {
  const auto rule_of = [this](const TVariableSpec& spec) {
    return SubjectRuleInForce(FSettings.NoSubject, spec.NoSubject);
  };
  for (const TVariableStep id : FPlan.Steps) {
    const TStep& step = StepOf(id);
    if (step.Place != place) continue;
    // A step none of whose variables would be written is not run.
    const bool written = std::any_of(step.Variables.begin(), step.Variables.end(), [&](const TVariableSpec& spec) {
      return rule_of(spec) != TSubjectRule::LeaveOut;
    });
    if (!written) continue;
    step.Make(in, [&](TVariable variable) {
      const TSubjectRule rule = rule_of(SpecOf(step, variable));
      if (rule == TSubjectRule::LeaveOut) return;
      if (step.Content && content != nullptr) *content = true;
      put(rule == TSubjectRule::Replace ? Replaced(std::move(variable)) : std::move(variable));
    });
  }
}

namespace {

// "12 x 306 values", "306 cells".
std::string CountsOf(const TVariable& variable) {
  if (variable.Class == TMatClass::Cell) return std::to_string(variable.Cells) + " cells";
  if (variable.Class == TMatClass::Char) {
    return std::to_string(variable.TextPieces ? size_t(variable.Dims.Columns) : variable.Text.size()) + " characters";
  }
  const TMatDims& d = variable.Dims;
  return std::to_string(d.Rows) + " x " + std::to_string(d.Columns) +
         (d.Pages > 0 ? " x " + std::to_string(d.Pages) : "") + " values";
}

}  // namespace

// No file of N bytes makes more than OutputBound(N) bytes of output, what is
// said of it included, whatever its counts say: the outputs' sizes are known
// before anything is written, and a file whose outputs would exceed the
// bound is refused, naming the variable that takes the most and its counts.
// The steps' variables are made one at a time to be sized (and made again to
// be written), so sizing holds none of them.
void TConversion::CheckOutputBound(const TStepInput& in, const std::vector<TStepInput>* partInputs,
                                   const std::vector<TVariables>& raw, bool* content) const {
  constexpr uint64_t kHeaderBytes = 128;
  const uint64_t files = raw.size();
  uint64_t total = files * kHeaderBytes;
  // What the refusal says of the variable that takes the most.
  std::string largest_name, largest_counts;
  uint64_t largest_bytes = 0, largest_once = 0;
  const auto add = [&](const TVariable& variable, uint64_t times) {
    const uint64_t once = variable.Bytes();
    total += times * once;
    if (times * once > largest_bytes) {
      largest_name = variable.Name;
      largest_counts = CountsOf(variable);
      largest_bytes = times * once;
      largest_once = once;
    }
  };
  ForEachStepVariable(in, TPlace::BeforeRawData, content, [&](const TVariable& variable) { add(variable, files); });
  for (size_t part = 0; part < raw.size(); ++part) {
    for (const TVariable& variable : raw[part]) add(variable, 1);
    if (partInputs != nullptr) {
      ForEachStepVariable((*partInputs)[part], TPlace::AfterRawData, content,
                          [&](const TVariable& variable) { add(variable, 1); });
    }
  }
  const int64_t input = FSource.StreamSize();
  const auto bound = static_cast<uint64_t>(OutputBound(input));
  if (total + static_cast<uint64_t>(FSaid) <= bound || largest_name.empty()) return;
  const bool repeated = files > 1 && largest_bytes > largest_once;
  // Most of the bound is the MAT-files'; what is said of a file counts only
  // where the two together exceed it.
  const std::string with_said = total <= bound ? ", which with the " + GroupedText(FSaid) + " bytes said of it are" : ",";
  throw TFormatError("cannot convert " + FIndex.ShownName() + ": its MAT-files would take " + GroupedText(total) +
                     " bytes" + with_said + " more than four times its " + GroupedText(static_cast<uint64_t>(input)) +
                     " bytes and 1 MiB; most of them would be " + largest_name + " of " + largest_counts +
                     (repeated ? " in each of " + std::to_string(files) + " files" : "") +
                     ", more than the file holds");
}

std::vector<std::string> TConversion::Run() {
  // Everything that could refuse the file is found before any file exists.
  RefuseWhatCannotBeStored(FIndex, FSource, FPlan);
  FWarnings = ConversionWarnings(FIndex, FSource, FPlan);
  CollectNotes();
  for (const TWarning& warning : FWarnings.All()) FSaid += SaidTwice(WarningText(warning));
  for (const std::string& note : FNotes) FSaid += SaidTwice(note);
  const TStepInput in{FIndex, FSource};
  const int64_t max_bytes = FSettings.MaxSize.Bytes();
  const bool numbered = FPlan.Naming == TNaming::AlwaysNumbered || FSource.StreamSize() > max_bytes;
  const std::vector<TRawPortion> portions = PlanRawPortions(in, max_bytes, numbered);
  bool content = false;
  // Each output file's own: its portion of the raw data, and what lies after it.
  std::vector<TVariables> parts;
  for (const TRawPortion& portion : portions) {
    parts.push_back(RawPortion(in, portion, FProgress));
    for (const TVariable& variable : parts.back()) SpecOf(StepOf(TVariableStep::RawData), variable);
    content = content || !parts.back().empty();
  }
  TRunOutputs outputs{FWriter.RunIdentifier(), FPlan.Naming, {}};
  std::vector<std::string> paths;
  for (size_t part = 0; part < portions.size(); ++part) {
    paths.push_back(OutputName(static_cast<int>(part) + 1, numbered));
    outputs.Files.push_back(FileNameOf(paths.back()));
  }
  // What the variables after the raw data write their values from.
  std::vector<TStepInput> part_inputs;
  for (size_t part = 0; part < portions.size(); ++part) {
    part_inputs.push_back({FIndex, FSource, &portions, part, &outputs});
  }
  // The bound is kept by the raw data and what comes before it, and then by
  // all; what comes after it is sized only for a file that may have it.
  CheckOutputBound(in, nullptr, parts, &content);
  CheckOutputBound(in, &part_inputs, parts, &content);
  RefuseNothingToConvert(FIndex, FPlan, !content);

  // The parts stand or fall together: a conversion that fails (or is
  // stopped) on a part removes those it wrote before, and its error names them.
  TOutputGroup group;
  std::vector<std::string> written;
  try {
    for (size_t part = 0; part < portions.size(); ++part) {
      const std::string& path = paths[part];
      if (FClaims != nullptr) FClaims->Claim(path, FIndex.FileName());
      TMatFileScope file(FWriter, path);
      const auto write = [this](const TVariable& variable) { variable.Write(FWriter); };
      ForEachStepVariable(in, TPlace::BeforeRawData, nullptr, write);
      for (const TVariable& variable : parts[part]) variable.Write(FWriter);
      ForEachStepVariable(part_inputs[part], TPlace::AfterRawData, nullptr, write);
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
