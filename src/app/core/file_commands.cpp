/*
 * Runs the file commands: each public method takes one path, does its work and turns the result
 * into a TOutcome, sending log lines to the shared TCommandOutput as it goes. Refusals of the file
 * become Refused outcomes through RefusalsAsOutcomes or OnLoadedFiff, while other exceptions pass
 * to the caller, where OutcomeOf can turn them into failed ones. FIFF conversion loads or opens
 * the tags, builds a TRecordingIndex, shows the summary and hands its byte count to TConversion.
 * MAT-files go through FWriter, stamped with the run identifier set at construction, and outputs
 * are claimed in FClaims.
 */
#include "app/core/file_commands.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <random>

#include "convert/output_names.h"
#include "convert/stale_outputs.h"
#include "convert/steps.h"
#include "fiff/disk_tags.h"
#include "fiff/recording_index.h"
#include "report/summary.h"
#include "report/tag_list.h"
#include "formats/mesh.h"
#include "formats/montage.h"
#include "formats/mri_images.h"
#include "matfile/mat_inspector.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// A file refused on the way (its output would replace an input, say) is an
// outcome of its own, not an error that stops a batch.
template <typename Work>
TOutcome RefusalsAsOutcomes(Work&& work) {
  // Only TRefusedError is caught; any other exception leaves the command for OutcomeOf or the
  // caller.
  try {
    return work();
  } catch (const TRefusedError& e) {
    return TOutcome::Refused(e.what());
  }
}

// A file that is not FIFF is refused; any other error stops the command.
template <typename Work>
TOutcome OnLoadedFiff(const std::string& path, Work&& work) {
  TFiff fiff;
  // Only the load is guarded: a refusal thrown later by work is not caught here and propagates.
  try {
    fiff.LoadFile(path);
  } catch (const TRefusedError& e) {
    return TOutcome::Refused(e.what());
  }
  return work(fiff);
}

// The summary replaces what the log held; its lines go out as they are
// made, its general section as --no-subject has it. Gives the bytes it said.
int64_t ShowSummary(TCommandOutput& output, TFiff& fiff, const TRecordingIndex& index, const TSettings& settings) {
  // Subject lines stay in the general section only when the rule for kSummaryGeneralSection says
  // Keep.
  const bool withSubject = SubjectRuleInForce(settings.NoSubject, kSummaryGeneralSection) == TSubjectRule::Keep;
  output.ClearLog();
  int64_t said = 0;
  MakeSummary(
      fiff, index,
      [&](const std::string& line) {
        output.AddLogLine(line);
        // Each line counts its characters plus one for its line break, so a 20-character line adds
        // 21.
        said += static_cast<int64_t>(line.size()) + 1;
      },
      withSubject);
  return said;
}

}  // namespace

// One decimal place, so 12.5 seconds reads "saving...12.5sec".
std::string ProgressText(double seconds) { return "saving..." + FormatFloat("0.0", seconds) + "sec"; }

TFileKind KindOf(const std::string& path) {
  const std::string extension = ExtensionText(path);
  // A prefix test, not equality, so an extension such as ".bdip" also counts as dipoles; anything
  // unmatched, including no extension, is handled as FIFF.
  if (extension.starts_with(".bdi")) return TFileKind::Dipole;
  if (extension.starts_with(".mtg")) return TFileKind::Montage;
  if (extension.starts_with(".mesh")) return TFileKind::Mesh;
  return TFileKind::Fiff;
}

std::string ConvertNotDone(TFileKind kind) { return kind == TFileKind::Montage ? "not recognised" : "not converted"; }

std::string NotDoneLine(const std::string& name, const std::string& notDone, const std::string& reason) {
  return name + ": " + notDone + " (" + reason + ")";
}

TOutcome OutcomeOf(const std::function<TOutcome()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return TOutcome::FailedWith(e.what());
  }
}

std::string WarningLine(const std::string& warning) { return "warning: " + warning; }

std::string NoteLine(const std::string& note) { return "note: " + note; }

std::string WroteLine(const std::string& name, const std::string& output) {
  return name + ": wrote " + ShownPath(output);
}

std::string NewRunIdentifier(const TClock& clock) {
  const std::tm utc = clock.UtcNow();
  char time_text[32];
  // The UTC timestamp takes 15 characters, which fits the 32-byte buffer.
  std::strftime(time_text, sizeof time_text, "%Y%m%dT%H%M%S", &utc);
  char random_text[16];
  // Each call draws from a fresh std::random_device; "%08x" pads the value to at least eight hex
  // digits.
  std::snprintf(random_text, sizeof random_text, "%08x", static_cast<unsigned>(std::random_device{}()));
  return std::string(time_text) + "-" + std::to_string(getpid()) + "-" + random_text;
}

TFileCommands::TFileCommands(TCommandOutput& output, TMatWriter& writer, TSettings settings)
    : FOutput(output), FWriter(writer), FSettings(std::move(settings)) {
  // Set once here, so every file run through this object carries the same identifier.
  FWriter.SetRunIdentifier(NewRunIdentifier(FWriter.Clock()));
  // Registering the inputs first lets FClaims turn down any output that would replace one of them.
  for (const std::string& input : FSettings.Inputs) FClaims.AddInput(input);
}

TOutcome TFileCommands::CompletedWithWarnings(std::vector<std::string> outputs, const TWarnings& warnings) {
  for (const TWarning& warning : warnings.All()) FOutput.AddLogLine(WarningLine(WarningText(warning)));
  return TOutcome::Completed(std::move(outputs), warnings);
}

TOutcome TFileCommands::ConvertTags(TTagSource& source, const TRecordingIndex& index, const TConversionPlan& plan,
                                   int64_t said) {
  TConversion conversion(source, index, FWriter, FSettings, plan, &FOutput, &FClaims);
  // The bytes the summary printed are counted in before the run; the disk path passes the default
  // zero, as it shows no summary.
  conversion.CountSaid(said);
  std::vector<std::string> outputs;
  try {
    outputs = conversion.Run();
  } catch (const TRefusedError& e) {
    // What could not be read may be why nothing converts: it is said too.
    for (const TWarning& warning : conversion.Warnings().All()) FOutput.AddLogLine(WarningLine(WarningText(warning)));
    // The refusal keeps the warnings gathered so far in the outcome.
    return TOutcome::Refused(e.what(), conversion.Warnings());
  }
  // Warnings are logged before notes, and the outcome keeps a copy of both.
  TOutcome outcome = CompletedWithWarnings(std::move(outputs), conversion.Warnings());
  for (const std::string& note : conversion.Notes()) FOutput.AddLogLine(NoteLine(note));
  outcome.Notes = conversion.Notes();
  // Stale outputs are looked up beside the written files from the source's name; they are only
  // listed.
  outcome.Stale = StaleOutputs(source.FileName(), outcome.Outputs);
  return outcome;
}

TOutcome TFileCommands::ConvertLoaded(TFiff& fiff) {
  const TRecordingIndex index(fiff);
  // The summary goes out before conversion starts, and its byte count is handed on.
  const int64_t said = ShowSummary(FOutput, fiff, index, FSettings);
  return ConvertTags(fiff, index, TConversionPlan::Ordinary(), said);
}

TOutcome TFileCommands::ConvertFiff(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    TFiff fiff;
    fiff.LoadFile(path);
    return ConvertLoaded(fiff);
  });
}

// The file is opened once: its size chooses how it is read.
TOutcome TFileCommands::ConvertFromDisk(const std::string& path) {
  // Opened outside RefusalsAsOutcomes, so an error while opening propagates rather than becoming a
  // Refused outcome.
  auto file = OpenFiffInput(path);
  const int64_t size = file->Size();
  return RefusalsAsOutcomes([&] {
    // A 100-byte file, say, loads whole and gets a summary; one at kFromDiskSize or above is read
    // from disk with the FromDisk plan and no summary.
    if (size < kFromDiskSize) {
      TFiff fiff;
      fiff.LoadFile(std::move(file));
      return ConvertLoaded(fiff);
    }
    TDiskTags tags;
    tags.Open(std::move(file));
    const TRecordingIndex index(tags);
    TOutcome outcome = ConvertTags(tags, index, TConversionPlan::FromDisk());
    FOutput.AddLogLine(">>>>The fiff with " + std::to_string(size) + " bytes was Converted!<<<<<");
    return outcome;
  });
}

std::string TFileCommands::WriteMatFile(const std::string& input, const std::string& name,
                                       const std::function<void(TMatWriter&)>& write, const std::string& savedLine) {
  // The claim is made before the scope opens the file, and Commit runs only after write returns;
  // if write throws, the scope is left uncommitted and savedLine is not logged.
  const std::string output = PlacedIn(FSettings.OutputFolder, name);
  FClaims.Claim(output, input);
  TMatFileScope file(FWriter, output);
  write(FWriter);
  file.Commit();
  FOutput.AddLogLine(savedLine);
  return output;
}

TOutcome TFileCommands::ConvertDipoles(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    TDipoleFile dipoles(path);
    // An empty dipole file completes with no outputs and no log line.
    if (dipoles.DipoleCount() == 0) return TOutcome::Completed();
    return TOutcome::Completed({WriteMatFile(path, DipoleOutputName(path),
                                             [&](TMatWriter& writer) { dipoles.WriteBinaryDP(writer); },
                                             "<<<<<< saved >>>>>>")});
  });
}

TOutcome TFileCommands::CheckMontage(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    const TMontageFile montage(path);
    // The montage is only opened and its path shown; nothing is written.
    FOutput.ShowMessage(ShownPath(montage.FileName()));
    return TOutcome::Completed();
  });
}

TOutcome TFileCommands::ConvertMesh(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    // Opening checks the counts and the size of the MAT-file they ask for,
    // so most files that cannot be converted are refused before any output
    // exists; a bad value found while writing drops the unfinished output.
    const TMeshFile mesh(path);
    return TOutcome::Completed({WriteMatFile(path, MeshOutputName(path),
                                             [&](TMatWriter& writer) { mesh.WriteMeshMatrices(writer); },
                                             "<<<<<<mesh saved >>>>>>")});
  });
}

TOutcome TFileCommands::Convert(const std::string& path) {
  // Every TFileKind has a case; Fiff breaks out to ConvertFiff below.
  switch (KindOf(path)) {
    case TFileKind::Dipole: return ConvertDipoles(path);
    case TFileKind::Montage: return CheckMontage(path);
    case TFileKind::Mesh: return ConvertMesh(path);
    case TFileKind::Fiff: break;
  }
  return ConvertFiff(path);
}

TOutcome TFileCommands::Summarize(const std::string& path) {
  return OnLoadedFiff(path, [&](TFiff& fiff) {
    const TRecordingIndex index(fiff);
    ShowSummary(FOutput, fiff, index, FSettings);
    // The summary's byte count is unused here, as nothing is converted.
    return CompletedWithWarnings({}, index.Warnings());
  });
}

TOutcome TFileCommands::ListDipoles(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    TDipoleFile dipoles(path);
    // Lines are indexed 0 to DipoleCount()-1; an empty file logs nothing and still completes.
    for (int64_t i = 0; i < dipoles.DipoleCount(); ++i) FOutput.AddLogLine(dipoles.ReportLine(i));
    return TOutcome::Completed();
  });
}

TOutcome TFileCommands::ListTags(const std::string& path) {
  return OnLoadedFiff(path, [&](TFiff& fiff) {
    const TRecordingIndex index(fiff);
    // Adapts the listing's pieces and line ends to the log, so the listing goes out as it is
    // built.
    class TLogListing : public TListingOut {
     public:
      explicit TLogListing(TCommandOutput& output) : FLog(output) {}
      void Write(std::string_view piece) override { FLog.AddLogPiece(piece); }
      void EndLine() override { FLog.EndLogLine(); }

     private:
      TCommandOutput& FLog;
    };
    TLogListing listing(FOutput);
    MakeTagList(fiff, index, listing);
    return CompletedWithWarnings({}, index.Warnings());
  });
}

TOutcome TFileCommands::InspectMat(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    // Each inspector line goes straight to the log; the returned warnings are then logged as well.
    const TWarnings warnings = InspectMatFile(path, [this](const std::string& line) { FOutput.AddLogLine(line); });
    return CompletedWithWarnings({}, warnings);
  });
}

TOutcome TFileCommands::SaveImages(const std::string& path) {
  return OnLoadedFiff(path, [&](TFiff& fiff) {
    const TRecordingIndex index(fiff);
    // An image that would replace an input, or one another file of this run
    // wrote, stops the command with the reason (images before it stay).
    TOutputFile sink;
    // A refused image throws out of OnLoadedFiff's work, so it propagates instead of becoming a
    // Refused outcome.
    std::vector<std::string> images =
        SaveMriImages(fiff, index, ImageFolder(path, FSettings.OutputFolder), sink, &FClaims);
    FOutput.AddLogLine(std::to_string(images.size()) + " images wre saved!");
    return CompletedWithWarnings(std::move(images), index.Warnings());
  });
}

}  // namespace quorvel
