#include "app/core/cli_formats.h"

#include <exception>

#include "app/core/commands.h"
#include "formats/dipole.h"

namespace quorvel {

namespace {

int NeedFiles(const std::vector<std::string>& args, const char* command, std::ostream& err) {
  if (!args.empty()) return 0;
  err << "quorvel: " << command << " needs at least one file\n";
  return 2;
}

}  // namespace

int RunDipoles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (const int usage = NeedFiles(args, "dipoles", err)) return usage;
  TConsoleServices window(out, err, false);
  TForm2 form2;
  TForm1Commands commands(window, form2);
  int status = 0;
  for (const std::string& path : args) {
    try {
      TBdip bdip;
      bdip.Stream.LoadFromFile(path);
      if (bdip.IsValid()) {
        commands.ReportDipoles(bdip);
      } else {
        err << "quorvel: " << RejectionReason(path) << "\n";
        status = 1;
      }
    } catch (const std::exception& e) {
      err << "quorvel: " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

int RunMesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (const int usage = NeedFiles(args, "mesh", err)) return usage;
  TConsoleServices window(out, err, false);
  TForm2 form2;
  TForm1Commands commands(window, form2);
  int status = 0;
  for (const std::string& path : args) {
    window.PrivateSelection = {path};
    try {
      commands.ConvertMesh();
    } catch (const std::exception& e) {
      err << "quorvel: " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

void QueueMeshFiles(TConsoleServices& window) {
  for (const std::string& path : window.Selection) {
    if (ExtensionText(path).starts_with(".mesh")) window.PrivateSelection.push_back(path);
  }
}

std::string RejectionReason(const std::string& path) {
  if (ExtensionText(path).starts_with(".bdi")) {
    return path + ": not converted (not a dipole file: its size is not a multiple of " +
           std::to_string(TBdip::kRecordSize) + " bytes)";
  }
  return path + ": not converted (not a FIFF file)";
}

}  // namespace quorvel
