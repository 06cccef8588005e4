// The per-file commands of the command line.
#include "app/core/cli_commands.h"

#include <algorithm>
#include <array>

#include "app/core/console_output.h"
#include "app/core/stale_outputs.h"
#include "matfile/mat_writer.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// The files of a command that takes no options; a usage error otherwise.
bool FilesOnly(TCommandLine& line, const char* command, std::vector<std::string>& files, int& usage) {
  TParsedArgs parsed = SplitArgs(line.Args, {});
  if (!TakeVerbose(line, parsed.Options, usage)) return false;
  if (!parsed.Options.empty()) {
    usage = UsageError(line, "unknown option " + parsed.Options.front().first);
    return false;
  }
  if (parsed.Files.empty()) {
    usage = UsageError(line, std::string(command) + " needs at least one file");
    return false;
  }
  files = parsed.Files;
  return true;
}

}  // namespace

bool TakeVerbose(TCommandLine& line, std::vector<std::pair<std::string, std::string>>& options, int& status) {
  for (auto it = options.begin(); it != options.end();) {
    if (it->first != "-v" && it->first != "--verbose") {
      ++it;
      continue;
    }
    if (!it->second.empty()) {
      status = UsageError(line, it->first + " takes no value");
      return false;
    }
    line.Verbose = true;
    it = options.erase(it);
  }
  return true;
}

int ForEachFile(TCommandLine& line, const std::vector<std::string>& files, const std::string& notDone,
                const TFileWork& work, std::vector<TOutcome>* outcomes) {
  return ForEachFile(line, files, [&](const std::string&) { return notDone; }, work, outcomes);
}

int ForEachFile(TCommandLine& line, const std::vector<std::string>& files, const TNotDone& notDone,
                const TFileWork& work, std::vector<TOutcome>* outcomes) {
  int status = kExitOk;
  for (const std::string& path : files) {
    TOutcome outcome;
    try {
      outcome = work(path);
      if (!outcome.Done) line.Err << "quorvel: " << NotDoneLine(path, notDone(path), outcome.Reason) << "\n";
      for (const std::string& warning : outcome.Warnings) line.Err << "quorvel: " << WarningLine(warning) << "\n";
    } catch (const std::exception& e) {
      // Our errors name their file; anything else is given its file here.
      const std::string message = e.what();
      line.Err << "quorvel: " << (message.find(path) == std::string::npos ? path + ": " : "") << message << "\n";
      outcome = TOutcome::Refused(message);
    }
    if (!outcome.Done || !outcome.Warnings.empty()) status = kExitFailed;
    if (line.Verbose) {
      for (const std::string& output : outcome.Outputs) line.Err << "quorvel: " << path << ": wrote " << output << "\n";
    }
    if (!outcome.Stale.empty()) line.Err << "quorvel: " << WarningLine(StaleOutputsWarning(path, outcome.Stale)) << "\n";
    if (outcomes != nullptr) outcomes->push_back(std::move(outcome));
  }
  return status;
}

int RunConvertCommand(TCommandLine& line) {
  static const std::array<std::string, 6> kSizes = {"20", "50", "100", "200", "300", "400"};
  TParsedArgs parsed = SplitArgs(line.Args, {"--max-size"});
  if (int usage = 0; !TakeVerbose(line, parsed.Options, usage)) return usage;
  std::string max_size = "300";
  bool from_disk = false;
  for (const auto& [name, value] : parsed.Options) {
    if (name == "--from-disk" && value.empty()) {
      from_disk = true;
      continue;
    }
    if (name != "--max-size") return UsageError(line, "unknown option " + name);
    if (std::find(kSizes.begin(), kSizes.end(), value) == kSizes.end()) {
      return UsageError(line, "--max-size takes 20, 50, 100, 200, 300 or 400, not \"" + value + "\"");
    }
    max_size = value;
  }
  if (parsed.Files.empty()) return UsageError(line, "convert needs at least one file");

  TConsoleOutput output(line.Out, line.Err, line.ErrIsTerminal);
  TForm2 form2;
  TFileCommands files(output, form2);
  std::vector<TOutcome> outcomes;
  // From disk, every file is taken as FIFF, as the red-disk button does.
  const auto not_done = [from_disk](const std::string& path) {
    return ConvertNotDone(from_disk ? TFileKind::Fiff : KindOf(path));
  };
  const int status = ForEachFile(line, parsed.Files, not_done, [&](const std::string& path) {
    return from_disk ? files.ConvertFromDisk(path, max_size) : files.ConvertFile(path, max_size);
  }, &outcomes);
  // The closing list, as the window's convert button ends its log: the files
  // converted. The conversion from disk ends each file with a line of its own.
  if (from_disk) return status;
  std::vector<std::string> listed;
  for (size_t i = 0; i < parsed.Files.size(); ++i) {
    if (outcomes[i].Done) listed.push_back(FileNameOf(parsed.Files[i]));
  }
  if (!listed.empty()) {
    output.AddLogLine("");
    output.AddLogLine("<<<<<< converted fiff >>>>>>");
    for (const std::string& name : listed) output.AddLogLine(name);
  }
  return status;
}

namespace {

// A command that takes files and no options and runs one running part on each.
int RunOnEachFile(TCommandLine& line, const char* command, const char* notDone, bool progress,
                  TOutcome (TFileCommands::*work)(const std::string&)) {
  std::vector<std::string> paths;
  if (int usage = 0; !FilesOnly(line, command, paths, usage)) return usage;
  TConsoleOutput output(line.Out, line.Err, progress && line.ErrIsTerminal);
  TForm2 form2;
  TFileCommands files(output, form2);
  return ForEachFile(line, paths, notDone, [&](const std::string& path) { return (files.*work)(path); });
}

}  // namespace

int RunSummaryCommand(TCommandLine& line) {
  return RunOnEachFile(line, "summary", "no summary", false, &TFileCommands::SummarizeFiff);
}

int RunDipolesCommand(TCommandLine& line) {
  return RunOnEachFile(line, "dipoles", "not listed", false, &TFileCommands::ListDipoles);
}

int RunMeshCommand(TCommandLine& line) {
  return RunOnEachFile(line, "mesh", "not converted", true, &TFileCommands::ConvertMesh);
}

int RunTagsCommand(TCommandLine& line) {
  return RunOnEachFile(line, "tags", "not listed", false, &TFileCommands::ListTags);
}

int RunMatCommand(TCommandLine& line) {
  return RunOnEachFile(line, "mat", "not a MAT-file", false, &TFileCommands::InspectMat);
}

int RunImagesCommand(TCommandLine& line) {
  return RunOnEachFile(line, "images", "no images", false, &TFileCommands::SaveImages);
}

}  // namespace quorvel
