#include "app/core/file_commands.h"

#include "convert/conversion.h"
#include "formats/mesh.h"
#include "formats/montage.h"

namespace quorvel {

std::string ExtensionText(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot);
}

TFileKind KindOf(const std::string& path) {
  const std::string extension = ExtensionText(path);
  if (extension.starts_with(".bdi")) return TFileKind::Dipole;
  if (extension.starts_with(".mtg")) return TFileKind::Montage;
  if (extension.starts_with(".mesh")) return TFileKind::Mesh;
  return TFileKind::Fiff;
}

void TFileCommands::ShowSummary(TFiff& fiff) {
  Output.ClearLog();
  fiff.MakeSummary();
  for (const std::string& line : fiff.FLines) Output.AddLogLine(line);
}

TOutcome TFileCommands::ConvertFiff(const std::string& path, const std::string& maxSizeCaption) {
  TFiff fiff;
  if (!fiff.LoadFile(path)) return TOutcome::Refused(fiff.RefusalReason());
  ShowSummary(fiff);
  return TOutcome::Completed(ConvertToMat(fiff, Form2, maxSizeCaption, Output));
}

TOutcome TFileCommands::ConvertDipoles(const std::string& path) {
  TBdip bdip;
  bdip.LoadFile(path);
  if (!bdip.IsValid()) return TOutcome::Refused(bdip.Refusal());
  return TOutcome::Completed(ConvertBdip(bdip, path));
}

TOutcome TFileCommands::CheckMontage(const std::string& path) {
  Tmtg montage;
  if (!montage.LoadMontage(path)) return TOutcome::Refused(montage.Refusal());
  Output.ShowMessage(montage.FileName());
  return TOutcome::Completed();
}

TOutcome TFileCommands::ConvertMesh(const std::string& path) {
  Tmesh mesh;
  // Loading checks the counts, so a file that cannot be converted is refused
  // before any output exists.
  mesh.LoadMesh(path);
  const std::string output = MeshOutputName(mesh.FileName());
  TMatFileScope file(Form2, output);
  mesh.WriteMeshMatrices(Form2);
  file.Commit();
  Output.AddLogLine("<<<<<<mesh saved >>>>>>");
  return TOutcome::Completed({output});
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
  return TOutcome::Completed();
}

TOutcome TFileCommands::ListDipoles(const std::string& path) {
  TBdip bdip;
  bdip.LoadFile(path);
  if (!bdip.IsValid()) return TOutcome::Refused(bdip.Refusal());
  ReportDipoles(bdip);
  return TOutcome::Completed();
}

void TFileCommands::ReportDipoles(TBdip& bdip) {
  for (int64_t i = 0; i < bdip.DipoleCount(); ++i) Output.AddLogLine(bdip.ReportLine(i));
}

std::vector<std::string> TFileCommands::ConvertBdip(TBdip& bdip, const std::string& path) {
  if (bdip.DipoleCount() == 0) return {};
  const std::string output = DipoleOutputName(path);
  TMatFileScope file(Form2, output);
  bdip.WriteBinaryDP(Form2);
  file.Commit();
  Output.AddLogLine("<<<<<< saved >>>>>>");
  return {output};
}

}  // namespace quorvel
