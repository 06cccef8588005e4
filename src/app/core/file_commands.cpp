#include "app/core/file_commands.h"

#include "app/core/stale_outputs.h"
#include "convert/conversion.h"
#include "fiff/disk_tags.h"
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
  try {
    return work();
  } catch (const TRefusedError& e) {
    return TOutcome::Refused(e.what());
  }
}

}  // namespace

TFileKind KindOf(const std::string& path) {
  const std::string extension = ExtensionText(path);
  if (extension.starts_with(".bdi")) return TFileKind::Dipole;
  if (extension.starts_with(".mtg")) return TFileKind::Montage;
  if (extension.starts_with(".mesh")) return TFileKind::Mesh;
  return TFileKind::Fiff;
}

std::string ConvertNotDone(TFileKind kind) {
  return kind == TFileKind::Montage ? "not recognised" : "not converted";
}

std::string NotDoneLine(const std::string& name, const std::string& notDone, const std::string& reason) {
  return name + ": " + notDone + " (" + reason + ")";
}

std::string WarningLine(const std::string& warning) { return "warning: " + warning; }

void TFileCommands::ShowSummary(TFiff& fiff) {
  Output.ClearLog();
  fiff.MakeSummary();
  for (const std::string& line : fiff.FLines) Output.AddLogLine(line);
}

TOutcome TFileCommands::CompletedWithWarnings(std::vector<std::string> outputs, std::vector<std::string> warnings) {
  for (const std::string& warning : warnings) Output.AddLogLine(WarningLine(warning));
  return TOutcome::Completed(std::move(outputs), std::move(warnings));
}

TOutcome TFileCommands::ConvertFiff(const std::string& path, const std::string& maxSizeCaption) {
  return RefusalsAsOutcomes([&] {
    TFiff fiff;
    if (!fiff.LoadFile(path)) return TOutcome::Refused(fiff.RefusalReason());
    ShowSummary(fiff);
    const int64_t max_bytes = int64_t{StrToInt(maxSizeCaption)} * 1000000;
    TConversion conversion(fiff, Form2, Output, max_bytes);
    conversion.Claims = &Claims;
    std::vector<std::string> outputs = conversion.Run();
    TOutcome outcome = CompletedWithWarnings(std::move(outputs), conversion.Warnings);
    outcome.Stale = StaleOutputs(path, outcome.Outputs);
    return outcome;
  });
}

TOutcome TFileCommands::ConvertFromDisk(const std::string& path, const std::string& maxSizeCaption) {
  const int64_t size = TFileHandle(path).Size();
  if (size < kFromDiskSize) return ConvertFiff(path, maxSizeCaption);
  return RefusalsAsOutcomes([&] {
    TDiskTags tags;
    if (!tags.Open(path)) return TOutcome::Refused(tags.RefusalReason());
    const int64_t max_bytes = int64_t{StrToInt(maxSizeCaption)} * 1000000;
    TConversion conversion(tags, Form2, Output, max_bytes, TConversionPlan::FromDisk());
    conversion.Claims = &Claims;
    std::vector<std::string> outputs = conversion.Run();
    Output.AddLogLine(">>>>The fiff with " + std::to_string(size) + " bytes was Converted!<<<<<");
    TOutcome outcome = CompletedWithWarnings(std::move(outputs), conversion.Warnings);
    outcome.Stale = StaleOutputs(path, outcome.Outputs);
    return outcome;
  });
}

TOutcome TFileCommands::ConvertDipoles(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    TDipoleFile dipoles(path);
    return TOutcome::Completed(ConvertBdip(dipoles));
  });
}

TOutcome TFileCommands::CheckMontage(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    const TMontageFile montage(path);
    Output.ShowMessage(montage.FileName());
    return TOutcome::Completed();
  });
}

TOutcome TFileCommands::ConvertMesh(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    // Opening checks the counts and the size of the MAT-file they ask for,
    // so most files that cannot be converted are refused before any output
    // exists; a bad value found while writing drops the unfinished output.
    const TMeshFile mesh(path);
    const std::string output = MeshOutputName(mesh.FileName());
    Claims.Claim(output, path);
    TMatFileScope file(Form2, output);
    mesh.WriteMeshMatrices(Form2);
    file.Commit();
    Output.AddLogLine("<<<<<<mesh saved >>>>>>");
    return TOutcome::Completed({output});
  });
}

TOutcome TFileCommands::ConvertFile(const std::string& path, const std::string& maxSizeCaption) {
  switch (KindOf(path)) {
    case TFileKind::Dipole: return ConvertDipoles(path);
    case TFileKind::Montage: return CheckMontage(path);
    case TFileKind::Mesh: return ConvertMesh(path);
    case TFileKind::Fiff: break;
  }
  return ConvertFiff(path, maxSizeCaption);
}

TOutcome TFileCommands::SummarizeFiff(const std::string& path) {
  TFiff fiff;
  if (!fiff.LoadFile(path)) return TOutcome::Refused(fiff.RefusalReason());
  ShowSummary(fiff);
  return CompletedWithWarnings({}, fiff.Warnings);
}

TOutcome TFileCommands::ListDipoles(const std::string& path) {
  return RefusalsAsOutcomes([&] {
    TDipoleFile dipoles(path);
    ReportDipoles(dipoles);
    return TOutcome::Completed();
  });
}

TOutcome TFileCommands::ListTags(const std::string& path) {
  TFiff fiff;
  if (!fiff.LoadFile(path)) return TOutcome::Refused(fiff.RefusalReason());
  fiff.MakeTagList();
  for (const std::string& line : fiff.FLines) Output.AddLogLine(line);
  return CompletedWithWarnings({}, fiff.Warnings);
}

TOutcome TFileCommands::InspectMat(const std::string& path) {
  std::string refusal;
  const bool is_mat = InspectMatFile(path, [this](const std::string& line) { Output.AddLogLine(line); }, &refusal);
  return is_mat ? TOutcome::Completed() : TOutcome::Refused(refusal);
}

TOutcome TFileCommands::SaveImages(const std::string& path) {
  TFiff fiff;
  if (!fiff.LoadFile(path)) return TOutcome::Refused(fiff.RefusalReason());
  // An image that would replace an input, or one another file of this run
  // wrote, stops the command with the reason (images before it stay).
  TOutputFile sink;
  std::vector<std::string> images = SaveMriImages(fiff, sink, &Claims);
  Output.AddLogLine(std::to_string(images.size()) + " images wre saved!");
  return CompletedWithWarnings(std::move(images), fiff.Warnings);
}

void TFileCommands::ReportDipoles(TDipoleFile& dipoles) {
  for (int64_t i = 0; i < dipoles.DipoleCount(); ++i) Output.AddLogLine(dipoles.ReportLine(i));
}

std::vector<std::string> TFileCommands::ConvertBdip(TDipoleFile& dipoles) {
  if (dipoles.DipoleCount() == 0) return {};
  const std::string output = DipoleOutputName(dipoles.FileName());
  Claims.Claim(output, dipoles.FileName());
  TMatFileScope file(Form2, output);
  dipoles.WriteBinaryDP(Form2);
  file.Commit();
  Output.AddLogLine("<<<<<< saved >>>>>>");
  return {output};
}

}  // namespace quorvel
