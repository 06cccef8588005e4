#include "app/core/cli.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/core/cli_commands.h"
#include "app/core/form1_rules.h"

namespace quorvel {

namespace {

struct TCliCommand {
  const char* Name;
  const char* Usage;  // the lines of --help, after "quorvel "
  int (*Run)(TCommandLine& line);
};

// One line per command.
const TCliCommand kCommands[] = {
    {"convert",
     "convert [-v] [--from-disk] [--max-size MB] FILE...\n"
     "        convert FIFF files into MAT-files (.bdip, .mesh and .mtg files by their kind);\n"
     "        MB is 20, 50, 100, 200, 300 (default) or 400, and a FIFF file larger than that\n"
     "        is split into FILE_01.mat, FILE_02.mat, ...; --from-disk reads FIFF files of\n"
     "        300,000,000 bytes or more straight from disk into FILE_01.mat, FILE_02.mat, ...;\n"
     "        -v (--verbose) names each file written on standard error",
     RunConvertCommand},
    {"summary",
     "summary FILE...\n"
     "        print the summary of FIFF files, as the window's log shows it",
     RunSummaryCommand},
    {"dipoles",
     "dipoles FILE.bdip...\n"
     "        list the dipoles of dipole-fit files",
     RunDipolesCommand},
    {"mesh",
     "mesh [-v] FILE.mesh...\n"
     "        convert mesh files into FILE_mesh.mat",
     RunMeshCommand},
    {"tags",
     "tags FILE...\n"
     "        list the tags of FIFF files one by one (the window's tag listing)",
     RunTagsCommand},
    {"mat",
     "mat FILE.mat...\n"
     "        inspect MAT-files element by element (exit status 1 when one is not a MAT-file)",
     RunMatCommand},
    {"images",
     "images FILE...\n"
     "        save the MRI slices of FIFF files as image001.bmp, image002.bmp, ... beside them",
     RunImagesCommand},
};

// Whether the words ask for help: --help or -h before any "--".
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

// A word as the shell would need it typed: quoted when it holds anything but
// plain path characters.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || std::string_view("/._-+,:@%=").find(static_cast<char>(c)) != std::string::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An unknown command; when it names an existing file, the convert command
// was most likely meant.
int UnknownCommand(TCommandLine& line, const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return UsageError(line, "unknown command " + name);
  std::string suggestion = "quorvel convert " + ShellWord(name);
  for (const std::string& word : line.Args) suggestion += " " + ShellWord(word);
  line.Err << "quorvel: unknown command " << name << "\n"
           << "did you mean: " << suggestion << "?\n";
  return kExitUsage;
}

void PrintUsage(std::ostream& out) {
  out << "usage: quorvel                open the window\n";
  for (const TCliCommand& command : kCommands) out << "       quorvel " << command.Usage << "\n";
  out << "       quorvel COMMAND --help        the usage of one command\n"
         "       quorvel --help | --version\n"
         "\n"
         "The log goes to standard output, progress to standard error on a terminal.\n"
         "Exit status: 0 all done, 1 some file could not be used, 2 usage error.\n";
}

}  // namespace

int UsageError(TCommandLine& line, const std::string& message) {
  line.Err << "quorvel: " << message << "\n"
           << "Try 'quorvel --help' for the usage.\n";
  return kExitUsage;
}

TParsedArgs SplitArgs(const std::vector<std::string>& args, const std::vector<std::string>& optionsWithValue) {
  TParsedArgs parsed;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (options_ended || word.size() < 2 || word[0] != '-') {
      parsed.Files.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else {
      const size_t equals = word.find('=');
      std::string name = word.substr(0, equals);
      std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
      const bool takes_value =
          std::find(optionsWithValue.begin(), optionsWithValue.end(), name) != optionsWithValue.end();
      if (takes_value && equals == std::string::npos && i + 1 < args.size()) value = args[++i];
      parsed.Options.emplace_back(std::move(name), std::move(value));
    }
  }
  return parsed;
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  TCommandLine line{std::vector<std::string>(argv + 1, argv + argc), out, err, errIsTerminal};
  if (line.Args.empty()) return UsageError(line, "no command given");
  const std::string name = line.Args.front();
  line.Args.erase(line.Args.begin());
  if (name == "--help" || name == "-h") {
    PrintUsage(out);
    return kExitOk;
  }
  if (name == "--version") {
    out << kForm1Caption << "\n";
    return kExitOk;
  }
  for (const TCliCommand& command : kCommands) {
    if (name != command.Name) continue;
    if (AsksForHelp(line.Args)) {
      out << "usage: quorvel " << command.Usage << "\n";
      return kExitOk;
    }
    return command.Run(line);
  }
  return UnknownCommand(line, name);
}

}  // namespace quorvel
