// The commands of the command line: their declarations, the parser and the
// help that come from them, and the per-file loop they share.
#include "app/core/cli_commands.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/core/batch.h"
#include "app/core/console_output.h"
#include "convert/stale_outputs.h"
#include "matfile/mat_writer.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// These three options are shared by several commands in Commands(), so each of those commands
// shows and parses the same flag the same way.
const TOptionSpec kVerbose{"--verbose", "-v", "", {}, "name each file written on standard error"};
const TOptionSpec kOutputDir{"--output-dir", "-o", "DIR", {}, "write the outputs into DIR instead of beside their inputs"};
const TOptionSpec kNoSubject{"--no-subject", "", "", {},
                             "leave out what names or dates the person measured (examinee, birthday, dates)"};

// The --max-size choices as text, in the order TMaxOutputSize::Choices gives them. ParseArgs
// refuses any value not among these, and the help lists them through ChoicesText.
std::vector<std::string> MaxSizeChoices() {
  std::vector<std::string> choices;
  for (const TMaxOutputSize& size : TMaxOutputSize::Choices()) choices.push_back(size.Text());
  return choices;
}

// Matches a word's part before '=' against the long name, or against the short name when the
// option has one, so an option without a short name is found only by its long name. The pointer
// returned points into the command's own Options.
const TOptionSpec* FindOption(const TCommandSpec& command, const std::string& name) {
  for (const TOptionSpec& option : command.Options) {
    if (name == option.Long || (!option.Short.empty() && name == option.Short)) return &option;
  }
  return nullptr;
}

// The run's settings from the options and the files: the maximum output
// size, the inputs, and the output folder, which must be a folder we may
// write into, checked before any file is read.
bool RunSettings(TCommandLine& line, const TGivenOptions& options, const std::vector<std::string>& files,
                 TSettings& settings, int& status) {
  // The parser has checked the value against the choices.
  settings.MaxSize = TMaxOutputSize::Parse(options.Value("--max-size", "")).value_or(TMaxOutputSize::Default());
  // Empty when --output-dir was not given; then there is no folder to check and the function
  // returns true below.
  settings.OutputFolder = options.Value("--output-dir", "");
  settings.Inputs = files;
  settings.NoSubject = options.Has("--no-subject");
  if (settings.OutputFolder.empty()) return true;
  std::error_code ec;
  std::string why;
  // The three checks run in order and the first that fails gives the reason. Passing ec makes a
  // filesystem error come back as false instead of throwing.
  if (!std::filesystem::exists(settings.OutputFolder, ec)) {
    why = "no such folder";
  } else if (!std::filesystem::is_directory(settings.OutputFolder, ec)) {
    why = "not a folder";
  } else if (access(settings.OutputFolder.c_str(), W_OK | X_OK) != 0) {
    why = OsReason(errno);
  }
  if (why.empty()) return true;
  // A folder that cannot be written is a usage error (status 2), reported before any file's work
  // starts.
  status = UsageError(line, "cannot write into " + ShownPath(settings.OutputFolder) + ": " + why);
  return false;
}

int RunConvert(TCommandLine& line, const TGivenOptions& options, const std::vector<std::string>& files) {
  TSettings settings;
  // status is set only when RunSettings fails, and is returned as it is.
  if (int status = 0; !RunSettings(line, options, files, settings, status)) return status;
  const bool from_disk = options.Has("--from-disk");
  TConsoleOutput output(line.Out, line.Err, line.ErrIsTerminal);
  TMatWriter writer;
  TFileCommands commands(output, writer, settings);
  // ForEachFile fills this with one outcome per file, in the order of files, so outcomes[i] below
  // belongs to files[i].
  std::vector<TOutcome> outcomes;
  // From disk, every file is taken as FIFF, as the disk button does.
  const auto not_done = [from_disk](const std::string& path) {
    // The refusal text depends on the kind the file is handled as: KindOf(path) normally, FIFF for
    // every file read from disk.
    return ConvertNotDone(from_disk ? TFileKind::Fiff : KindOf(path));
  };
  const int status = ForEachFile(line, files, not_done, [&](const std::string& path) {
    return from_disk ? commands.ConvertFromDisk(path) : commands.Convert(path);
  }, &outcomes);
  // The conversion from disk ends each file with a line of its own. The
  // closing list names the files done, when there are any.
  std::vector<TConvertedFile> converted;
  for (size_t i = 0; i < files.size(); ++i) {
    // Only files whose outcome is Done are listed; a failed or refused file is left out of the
    // closing list.
    if (outcomes[i].Done) converted.push_back({files[i], {}});
  }
  // Nothing is printed from disk or when no file was done; the status from ForEachFile stands
  // either way.
  if (from_disk || converted.empty()) return status;
  // The list is printed without outputs (withOutputs is false), through the same console output as
  // the files' own log lines.
  for (const std::string& closing : ClosingList(converted, false)) output.AddLogLine(closing);
  return status;
}

// A command that runs one running part on each file.
template <TOutcome (TFileCommands::*Work)(const std::string&)>
int RunEach(TCommandLine& line, const TGivenOptions& options, const std::vector<std::string>& files,
            const char* notDone, bool progress) {
  // The same settings and output-folder check as RunConvert; a usage error returns before any
  // output object is made.
  TSettings settings;
  if (int status = 0; !RunSettings(line, options, files, settings, status)) return status;
  // Progress shows only for a command that asks for it and only when stderr is a terminal.
  TConsoleOutput output(line.Out, line.Err, progress && line.ErrIsTerminal);
  TMatWriter writer;
  TFileCommands commands(output, writer, settings);
  // Every refused file gets the command's fixed notDone text whatever its kind, and outcomes are
  // not kept.
  return ForEachFile(line, files, [notDone](const std::string&) { return std::string(notDone); },
                     [&](const std::string& path) { return (commands.*Work)(path); });
}

}  // namespace

// A flag is stored with an empty value, so Has, not Value, tells whether a flag was given.
bool TGivenOptions::Has(const std::string& longName) const {
  return std::any_of(FValues.begin(), FValues.end(), [&](const auto& given) { return given.first == longName; });
}

// Scans every entry and keeps the last match: "--max-size 50 --max-size 100" yields "100".
std::string TGivenOptions::Value(const std::string& longName, const std::string& fallback) const {
  std::string value = fallback;
  for (const auto& [name, given] : FValues) {
    if (name == longName) value = given;
  }
  return value;
}

// Built on the first call; PrintUsage lists the statuses in this order.
const std::vector<TExitStatus>& ExitStatuses() {
  static const std::vector<TExitStatus> statuses = {
      {kExitOk, "all done"},
      {kExitFailed, "some file could not be used or gave a warning"},
      {kExitUsage, "usage error"},
  };
  return statuses;
}

const std::vector<TCommandSpec>& Commands() {
  using TFiles = const std::vector<std::string>;
  static const std::vector<TCommandSpec> commands = {
      {"convert",
       "FILE...",
       {"fif", "fif.gz", "bdip", "mesh", "mtg"},
       {"convert FIFF files (plain or gzip-compressed) into MAT-files (.bdip, .mesh and .mtg files by their kind);",
        "a FIFF file larger than the maximum output size is split into FILE_01.mat, FILE_02.mat, ...;",
        "--from-disk reads FIFF files of 300,000,000 bytes or more straight from disk into",
        "FILE_01.mat, FILE_02.mat, ..."},
       {kVerbose,
        kOutputDir,
        kNoSubject,
        {"--from-disk", "", "", {}, "the disk button: large FIFF files read straight from disk"},
        {"--max-size", "", "MB", MaxSizeChoices(), "the maximum output size (default 300)"}},
       RunConvert},
      {"summary",
       "FILE...",
       {"fif", "fif.gz"},
       {"print the summary of FIFF files, as the window's log shows it"},
       {kVerbose, kNoSubject},
       [](TCommandLine& line, const TGivenOptions& options, TFiles& files) {
         return RunEach<&TFileCommands::Summarize>(line, options, files, "no summary", false);
       }},
      {"dipoles",
       "FILE.bdip...",
       {"bdip"},
       {"list the dipoles of dipole-fit files"},
       {kVerbose},
       [](TCommandLine& line, const TGivenOptions& options, TFiles& files) {
         return RunEach<&TFileCommands::ListDipoles>(line, options, files, "not listed", false);
       }},
      {"mesh",
       "FILE.mesh...",
       {"mesh"},
       {"convert mesh files into FILE_mesh.mat"},
       {kVerbose, kOutputDir},
       [](TCommandLine& line, const TGivenOptions& options, TFiles& files) {
         // mesh is the only command here that passes true for progress.
         return RunEach<&TFileCommands::ConvertMesh>(line, options, files, "not converted", true);
       }},
      {"tags",
       "FILE...",
       {"fif", "fif.gz"},
       {"list the tags of FIFF files one by one (the window's tag listing)"},
       {kVerbose},
       [](TCommandLine& line, const TGivenOptions& options, TFiles& files) {
         return RunEach<&TFileCommands::ListTags>(line, options, files, "not listed", false);
       }},
      {"mat",
       "FILE.mat...",
       {"mat"},
       {"inspect MAT-files element by element (exit status 1 when one is not a MAT-file)"},
       {kVerbose},
       [](TCommandLine& line, const TGivenOptions& options, TFiles& files) {
         return RunEach<&TFileCommands::InspectMat>(line, options, files, "not a MAT-file", false);
       }},
      {"images",
       "FILE...",
       {"fif", "fif.gz"},
       {"save the MRI slices of FIFF files as image001.bmp, image002.bmp, ... beside them"},
       {kVerbose, kOutputDir},
       [](TCommandLine& line, const TGivenOptions& options, TFiles& files) {
         return RunEach<&TFileCommands::SaveImages>(line, options, files, "no images", false);
       }},
  };
  return commands;
}

// Each option shows its short name when it has one, else its long name, plus its value name. For
// convert this gives "convert [-v] [-o DIR] [--no-subject] [--from-disk] [--max-size MB] FILE...".
std::string UsageLine(const TCommandSpec& command) {
  std::string text = command.Name;
  for (const TOptionSpec& option : command.Options) {
    text += " [" + (option.Short.empty() ? option.Long : option.Short);
    if (!option.Value.empty()) text += " " + option.Value;
    text += "]";
  }
  return text + " " + command.Operands;
}

// Joins the choices with ", " and puts " or " before the last: {"a","b","c"} gives "a, b or c".
// One choice gives just that choice, and none gives an empty string.
std::string ChoicesText(const std::vector<std::string>& choices) {
  std::string text;
  for (size_t k = 0; k < choices.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ") + choices[k];
  }
  return text;
}

std::string OptionHelp(const TOptionSpec& option) {
  if (option.Choices.empty()) return option.Help;
  return option.Help + "; " + option.Value + " is " + ChoicesText(option.Choices);
}

std::string CommandHelp(const TCommandSpec& command) {
  std::string text = "usage: quorvel " + UsageLine(command) + "\n";
  for (const std::string& purpose : command.Purpose) text += "        " + purpose + "\n";
  for (const TOptionSpec& option : command.Options) {
    std::string names = (option.Short.empty() ? "" : option.Short + ", ") + option.Long;
    if (!option.Value.empty()) names += " " + option.Value;
    // Names are padded to 22 characters, and a longer name gets a single space. For example, "-o,
    // --output-dir DIR" is 20 characters and gets 2 spaces.
    text += "  " + names + std::string(names.size() < 22 ? 22 - names.size() : 1, ' ') + OptionHelp(option) + "\n";
  }
  return text;
}

// Always returns kExitUsage, so a caller can return its result directly; both lines go to stderr.
int UsageError(TCommandLine& line, const std::string& message) {
  line.Err << "quorvel: " << message << "\n"
           << "Try 'quorvel --help' for the usage.\n";
  return kExitUsage;
}

int ParseArgs(TCommandLine& line, const TCommandSpec& command, TGivenOptions& options,
              std::vector<std::string>& files) {
  // Set by "--"; after it every word is a file, even one that starts with '-'.
  bool options_ended = false;
  for (size_t i = 0; i < line.Args.size(); ++i) {
    const std::string& word = line.Args[i];
    // A word shorter than two characters, such as "-", or one not starting with '-' is a file.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      files.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // Only the first '=' splits: "--max-size=1=2" gives the name "--max-size" and the value "1=2".
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const TOptionSpec* option = FindOption(command, name);
    if (option == nullptr) return UsageError(line, "unknown option " + name);
    // Flags are stored under their long name, so "-v" and "--verbose" are the same to Has.
    if (option->Value.empty()) {
      if (equals != std::string::npos) return UsageError(line, name + " takes no value");
      options.Set(option->Long, "");
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < line.Args.size()) {
      value = line.Args[++i];
    }
    // The choices are checked first, so an empty --max-size is refused as not among the choices;
    // options without choices reach the empty check below.
    if (!option->Choices.empty() && std::find(option->Choices.begin(), option->Choices.end(), value) ==
                                        option->Choices.end()) {
      return UsageError(line, name + " takes " + ChoicesText(option->Choices) + ", not \"" + value + "\"");
    }
    // For example, "--output-dir" as the last word, or "--output-dir=", stops here.
    if (value.empty()) return UsageError(line, name + " needs " + option->Value);
    options.Set(option->Long, value);
  }
  if (options.Has("--verbose")) line.Verbose = true;
  // This is checked last, so when an option is also wrong, the option's error is the one reported.
  if (files.empty()) return UsageError(line, command.Name + " needs at least one file");
  return kExitOk;
}

int ForEachFile(TCommandLine& line, const std::vector<std::string>& files, const TNotDone& notDone,
                const TFileWork& work, std::vector<TOutcome>* outcomes) {
  // Starts at kExitOk and can only move to kExitFailed; one bad file is enough.
  int status = kExitOk;
  // Each line goes out in one piece, so that the lines of processes that
  // share one log are never cut into each other's.
  const auto say = [&line](const std::string& text) { line.Err << "quorvel: " + text + "\n" << std::flush; };
  // work sees only the path. The callback looks the path up by index and gets the outcome by
  // reference, so it can move it into outcomes.
  RunBatch(files.size(), [&](size_t i) { return work(files[i]); }, [&](size_t i, TOutcome& outcome) {
    const std::string& path = files[i];
    const std::string shown = ShownPath(path);
    // The log of the file before what is said about it.
    line.Out << std::flush;
    if (outcome.Failed) {
      // Our errors name their file; anything else is given its file here.
      const std::string& message = outcome.Reason;
      // A message that already holds the shown path is printed as it is; otherwise "PATH: " is put
      // before it. A failed file is not also reported as not done.
      say((message.find(shown) == std::string::npos ? shown + ": " : "") + message);
    } else if (!outcome.Done) {
      // For a file that was not done but did not fail, the line names the path, the command's
      // notDone text and the outcome's reason.
      say(NotDoneLine(shown, notDone(path), outcome.Reason));
    }
    for (const TWarning& warning : outcome.Warnings.All()) say(WarningLine(WarningText(warning)));
    for (const std::string& note : outcome.Notes) say(NoteLine(note));
    if (line.Verbose) {
      // Only with -v, which ParseArgs turned into line.Verbose.
      for (const std::string& output : outcome.Outputs) say(WroteLine(shown, output));
    }
    if (!outcome.Stale.empty()) say(WarningLine(StaleOutputsWarning(path, outcome.Stale)));
    // Notes alone never change the status.
    if (!outcome.Done || !outcome.Warnings.Empty() || !outcome.Stale.empty()) status = kExitFailed;
    // The outcome is moved only after everything about it has been said.
    if (outcomes != nullptr) outcomes->push_back(std::move(outcome));
  });
  return status;
}

}  // namespace quorvel
