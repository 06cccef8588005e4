// quorvel dipoles, quorvel mesh: the side formats without the window.
#include "app/core/cli_formats.h"

#include <functional>

#include "app/core/cli_commands.h"
#include "app/core/commands.h"
#include "formats/dipole.h"

namespace quorvel {

namespace {

// Runs handle for each file named; a file that fails is reported on stderr
// and the others are still handled. handle returns false for a file it
// rejects after reporting it.
using TFileHandler = std::function<bool(TForm1Commands&, TConsoleServices&, const std::string& path)>;

int RunPerFile(TCommandLine& line, const char* command, const TFileHandler& handle) {
  const TParsedArgs parsed = SplitArgs(line.Args, {});
  if (!parsed.Options.empty()) return UsageError(line, "unknown option " + parsed.Options.front().first);
  if (parsed.Files.empty()) return UsageError(line, std::string(command) + " needs at least one file");
  int status = kExitOk;
  const std::vector<std::string> files = UsableFiles(parsed.Files, line.Err, status);
  TConsoleServices window(line.Out, line.Err, line.ErrIsTerminal);
  TForm2 form2;
  TForm1Commands commands(window, form2);
  for (const std::string& path : files) {
    const int run = RunGuarded(line.Err, [&] { return handle(commands, window, path) ? kExitOk : kExitFailed; });
    if (run != kExitOk) status = kExitFailed;
  }
  return status;
}

}  // namespace

int RunDipolesCommand(TCommandLine& line) {
  return RunPerFile(line, "dipoles", [&line](TForm1Commands& commands, TConsoleServices&, const std::string& path) {
    TBdip bdip;
    bdip.Stream.LoadFromFile(path);
    if (!bdip.IsValid()) {
      line.Err << "quorvel: " << RejectionReason(path) << "\n";
      return false;
    }
    commands.ReportDipoles(bdip);
    return true;
  });
}

int RunMeshCommand(TCommandLine& line) {
  return RunPerFile(line, "mesh", [](TForm1Commands& commands, TConsoleServices& window, const std::string& path) {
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
