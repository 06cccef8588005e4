// The commands of the side formats: dipole report and conversion, mesh
// conversion.
#include <functional>

#include "app/core/commands.h"
#include "formats/mesh.h"

namespace quorvel {

namespace {

// Creates path, writes the header and the variables, and lets the file appear
// only when complete: on any failure nothing of it stays.
void WriteMatFile(TForm2& form2, const std::string& path, const std::function<void()>& variables) {
  form2.CreateOutput(path);
  try {
    form2.WriteMatHeader();
    variables();
    form2.CloseOutput();
  } catch (...) {
    form2.AbortOutput();
    throw;
  }
}

}  // namespace

void TForm1Commands::ReportDipoles(TBdip& bdip) {
  for (int64_t i = 0; i < bdip.DipoleCount(); ++i) Window.AddLogLine(bdip.ReportLine(i));
}

void TForm1Commands::ConvertBdip(TBdip& bdip, const std::string& path) {
  if (bdip.DipoleCount() == 0) return;
  WriteMatFile(Form2, DipoleOutputName(path), [&] { bdip.WriteBinaryDP(Form2); });
  Window.AddLogLine("<<<<<< saved >>>>>>");
}

void TForm1Commands::ConvertMesh() {
  Tmesh mesh;
  // Loading checks the counts, so a file that cannot be converted is refused
  // before any output exists.
  if (!mesh.OpenMesh(Window)) return;
  WriteMatFile(Form2, MeshOutputName(mesh.FileName()), [&] { mesh.WriteMeshMatrices(Form2); });
  Window.AddLogLine("<<<<<<mesh saved >>>>>>");
}

}  // namespace quorvel
