/*
 * Prints the summary of each FIFF file named on the command line. RunSummaryCommand rejects any
 * option and an empty file list, then RunSummary loads each file in turn and hands it to the
 * window commands over a console whose log goes to out. A file that is refused or throws is named
 * on err, sets the status to 1, and the loop goes on.
 */
#include "app/core/cli_summary.h"

#include <filesystem>

#include "app/core/cli_commands.h"
#include "app/core/commands.h"
#include "app/core/console_services.h"
#include "platform/error.h"

namespace quorvel {

namespace {

// Why LoadFile turned a file down: it reports only false.
std::string RefusalReason(const std::string& file) {
  std::error_code ec;
  // The error_code overloads do not throw; a failed status check gives false here and so reads as
  // no such file.
  if (!std::filesystem::exists(file, ec)) return "no such file";
  if (std::filesystem::is_directory(file, ec)) return "is a folder";
  return "not a FIFF file";
}

}  // namespace

int RunSummary(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  if (files.empty()) {
    err << "quorvel: summary needs at least one file\n";
    return 2;
  }
  TConsoleServices window(out, err, false);
  TForm2 form2;
  TForm1Commands commands(window, form2);
  int status = 0;
  for (const std::string& file : files) {
    try {
      TFiff fiff;
      if (!fiff.LoadFile(file)) {
        err << "quorvel: " << file << ": " << RefusalReason(file) << "\n";
        status = 1;
        continue;
      }
      commands.ShowSummary(fiff);
    } catch (const TError& e) {
      err << "quorvel: " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

int RunSummaryCommand(TCommandLine& line) {
  const TParsedArgs parsed = SplitArgs(line.Args, {});
  if (!parsed.Options.empty()) return UsageError(line, "unknown option " + parsed.Options.front().first);
  if (parsed.Files.empty()) return UsageError(line, "summary needs at least one file");
  return RunSummary(parsed.Files, line.Out, line.Err);
}

}  // namespace quorvel
