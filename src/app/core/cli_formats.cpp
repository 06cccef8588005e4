#include "app/core/cli_formats.h"

#include <exception>
#include <functional>

#include "app/core/commands.h"
#include "formats/dipole.h"

namespace quorvel {

namespace {

// Runs handle(commands, window, path) for each file named; a file that fails
// is reported on stderr and the others are still handled. handle returns
// false for a file it rejects after reporting it.
using TFileHandler =
    std::function<bool(TForm1Commands&, TConsoleServices&, const std::string& path)>;

int RunPerFile(const std::vector<std::string>& args, const char* command, std::ostream& out,
               std::ostream& err, const TFileHandler& handle) {
  if (args.empty()) {
    err << "quorvel: " << command << " needs at least one file\n";
    return 2;
  }
  TConsoleServices window(out, err, false);
  TForm2 form2;
  TForm1Commands commands(window, form2);
  int status = 0;
  for (const std::string& path : args) {
    try {
      if (!handle(commands, window, path)) status = 1;
    } catch (const std::exception& e) {
      err << "quorvel: " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int RunDipoles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunPerFile(args, "dipoles", out, err, [&err](TForm1Commands& commands, TConsoleServices&,
                                                      const std::string& path) {
    TBdip bdip;
    bdip.Stream.LoadFromFile(path);
    if (!bdip.IsValid()) {
      err << "quorvel: " << RejectionReason(path) << "\n";
      return false;
    }
    commands.ReportDipoles(bdip);
    return true;
  });
}

int RunMesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunPerFile(args, "mesh", out, err, [](TForm1Commands& commands, TConsoleServices& window,
                                               const std::string& path) {
    // The mesh command's own dialog picks the file named.
    window.PrivateSelection = {path};
    commands.ConvertMesh();
    return true;
  });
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
