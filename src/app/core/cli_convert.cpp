// quorvel convert: the convert button without the window.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/core/cli_commands.h"
#include "app/core/cli_formats.h"
#include "app/core/commands.h"
#include "app/core/console_services.h"

namespace quorvel {

namespace {

// Applies the options; returns kExitOk or the usage error's status.
int ApplyOptions(TCommandLine& line, const TParsedArgs& parsed, TConsoleServices& window) {
  static const std::array<std::string, 6> kSizes = {"20", "50", "100", "200", "300", "400"};
  for (const auto& [name, value] : parsed.Options) {
    if (name != "--max-size") return UsageError(line, "unknown option " + name);
    if (std::find(kSizes.begin(), kSizes.end(), value) == kSizes.end()) {
      return UsageError(line, "--max-size takes 20, 50, 100, 200, 300 or 400, not \"" + value + "\"");
    }
    window.MaxSize = value;
  }
  return kExitOk;
}

}  // namespace

int RunConvertCommand(TCommandLine& line) {
  const TParsedArgs parsed = SplitArgs(line.Args, {"--max-size"});
  TConsoleServices window(line.Out, line.Err, line.ErrIsTerminal);
  if (const int usage = ApplyOptions(line, parsed, window); usage != kExitOk) return usage;
  if (parsed.Files.empty()) return UsageError(line, "convert needs at least one file");

  int status = kExitOk;
  window.Selection = UsableFiles(parsed.Files, line.Err, status);
  if (window.Selection.empty()) return status;
  // The mesh command asks for its file in a dialog of its own; each such
  // dialog picks the next mesh file named here.
  QueueMeshFiles(window);
  const std::vector<std::string> chosen = window.Selection;
  const int run = RunGuarded(line.Err, [&] {
    TForm2 form2;
    TForm1Commands(window, form2).ConvertFiles();
    return kExitOk;
  });
  if (run != kExitOk) return run;

  // The command blanks the entries of the files it could not use.
  const std::vector<std::string>& handled = window.OpenDialog().Files;
  for (size_t i = 0; i < chosen.size() && i < handled.size(); ++i) {
    if (!handled[i].empty()) continue;
    line.Err << "quorvel: " << RejectionReason(chosen[i]) << "\n";
    status = kExitFailed;
  }
  return status;
}

}  // namespace quorvel
