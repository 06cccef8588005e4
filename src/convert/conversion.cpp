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

std::string Grouped(uint64_t n) { return FormatFloat("#,##0", static_cast<double>(n)); }
std::string Grouped(int64_t n) { return FormatFloat("#,##0", static_cast<double>(n)); }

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
    FNotes.push_back(shown + ": " + Grouped(skip.Missing) + " samples of each channel are missing after sample " +
                     Grouped(skip.After) + " (the data skip at byte " + std::to_string(FSource.Tag(skip.Tag).Position) +
                     " of " + std::to_string(skip.Buffers) + (skip.Buffers == 1 ? " buffer" : " buffers") +
                     "); raw_data runs on without them");
  }
  if (noted < raw.Skips.size()) {
    int64_t missing = 0;
    for (size_t k = noted; k < raw.Skips.size(); ++k) {
      missing = raw.Skips[k].Missing > std::numeric_limits<int64_t>::max() - missing ? std::numeric_limits<int64_t>::max()
                                                                                    : missing + raw.Skips[k].Missing;
    }
    FNotes.push_back(shown + ": " + Grouped(static_cast<int64_t>(raw.Skips.size() - noted)) +
                     " more data skips, from byte " + Grouped(int64_t{FSource.Tag(raw.Skips[noted].Tag).Position}) + " to byte " +
                     Grouped(int64_t{FSource.Tag(raw.Skips.back().Tag).Position}) + ", leave out " + Grouped(missing) +
                     " samples of each channel in all; raw_data runs on without them");
  }
  if (!raw.NextFile.empty()) {
    FNotes.push_back(FIndex.ShownName() + ": the recording continues in " + ShownPath(raw.NextFile) +
                     ", a file of its own: convert it too and join the parts");
  }
}

namespace {

// "12 x 306 values", "306 cells".
std::string CountsOf(const TVariable& variable) {
  if (variable.Class == TMatClass::Cell) return std::to_string(variable.Cells) + " cells";
  if (variable.Class == TMatClass::Char) return std::to_string(variable.Text.size()) + " characters";
  const TMatDims& d = variable.Dims;
  return std::to_string(d.Rows) + " x " + std::to_string(d.Columns) +
         (d.Pages > 0 ? " x " + std::to_string(d.Pages) : "") + " values";
}

}  // namespace

void TConversion::ForEachMeasurementVariable(const TStepInput& in, const std::function<void(TVariable)>& put) const {
  for (const TVariableStep step : FPlan.Steps) StepOf(step).Make(in, put);
}

// No file of N bytes makes more than OutputBound(N) bytes of output, what is
// said of it included, whatever its counts say: the outputs' sizes are known
// before anything is written, and a file whose outputs would exceed the
// bound is refused, naming the variable that takes the most and its counts.
// The measurement variables are made one at a time to be sized (and made
// again to be written), so sizing holds none of them. Gives whether any
// variable would be written.
bool TConversion::CheckOutputBound(const TStepInput& in, const std::vector<TVariables>& raw) const {
  constexpr uint64_t kHeaderBytes = 128;
  const uint64_t files = raw.size();
  uint64_t total = files * kHeaderBytes;
  bool any = false;
  // What the refusal says of the variable that takes the most.
  std::string largest_name, largest_counts;
  uint64_t largest_bytes = 0, largest_once = 0;
  const auto add = [&](const TVariable& variable, uint64_t times) {
    any = true;
    const uint64_t once = variable.Bytes();
    total += times * once;
    if (times * once > largest_bytes) {
      largest_name = variable.Name;
      largest_counts = CountsOf(variable);
      largest_bytes = times * once;
      largest_once = once;
    }
  };
  ForEachMeasurementVariable(in, [&](const TVariable& variable) { add(variable, files); });
  for (const TVariables& part : raw) {
    for (const TVariable& variable : part) add(variable, 1);
  }
  const int64_t input = FSource.StreamSize();
  const auto bound = static_cast<uint64_t>(OutputBound(input));
  if (total + static_cast<uint64_t>(FSaid) <= bound || !any) return any;
  const bool repeated = files > 1 && largest_bytes > largest_once;
  // Most of the bound is the MAT-files'; what is said of a file counts only
  // where the two together exceed it.
  const std::string with_said = total <= bound ? ", which with the " + Grouped(FSaid) + " bytes said of it are" : ",";
  throw TFormatError("cannot convert " + FIndex.ShownName() + ": its MAT-files would take " + Grouped(total) +
                     " bytes" + with_said + " more than four times its " + Grouped(static_cast<uint64_t>(input)) +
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
  std::vector<TVariables> raw;
  for (const TRawPortion& portion : portions) raw.push_back(RawPortion(in, portion, FProgress));
  const bool any_variable = CheckOutputBound(in, raw);
  RefuseNothingToConvert(FIndex, FPlan, !any_variable);

  // The parts stand or fall together: a conversion that fails (or is
  // stopped) on a part removes those it wrote before, and its error names them.
  TOutputGroup group;
  std::vector<std::string> written;
  try {
    for (size_t part = 0; part < portions.size(); ++part) {
      const std::string path = OutputName(static_cast<int>(part) + 1, numbered);
      if (FClaims != nullptr) FClaims->Claim(path, FIndex.FileName());
      TMatFileScope file(FWriter, path);
      ForEachMeasurementVariable(in, [this](const TVariable& variable) { variable.Write(FWriter); });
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
