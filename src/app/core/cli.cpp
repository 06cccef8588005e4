#include "app/core/cli.h"

#include <algorithm>
#include <string>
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
     "convert [--from-disk] [--max-size MB] FILE...\n"
     "        convert FIFF files into MAT-files (.bdip, .mesh and .mtg files by their kind);\n"
     "        MB is 20, 50, 100, 200, 300 (default) or 400, and a FIFF file larger than that\n"
     "        is split into FILE_01.mat, FILE_02.mat, ...; --from-disk reads FIFF files of\n"
     "        300,000,000 bytes or more straight from disk into FILE_01.mat, FILE_02.mat, ...",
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
     "mesh FILE.mesh...\n"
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

void PrintUsage(std::ostream& out) {
  out << "usage: quorvel                open the window\n";
  for (const TCliCommand& command : kCommands) out << "       quorvel " << command.Usage << "\n";
  out << "       quorvel --help | --version\n"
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
    if (name == command.Name) return command.Run(line);
  }
  return UsageError(line, "unknown command " + name);
}

}  // namespace quorvel
