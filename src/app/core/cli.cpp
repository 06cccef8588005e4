#include "app/core/cli.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/core/cli_formats.h"
#include "app/core/commands.h"
#include "app/core/console_services.h"
#include "platform/error.h"

namespace quorvel {

namespace {

const char* const kUsage =
    "usage: quorvel                             open the window\n"
    "       quorvel convert [--max-size MB] FILE...\n"
    "                                           convert FIFF files into MAT-files\n"
    "       quorvel dipoles FILE.bdip...        list the dipoles of dipole files\n"
    "       quorvel mesh FILE.mesh...           convert mesh files into FILE_mesh.mat\n"
    "       quorvel --help | --version\n"
    "\n"
    "--max-size MB: the maximum output size in megabytes: 20, 50, 100, 200, 300 (default) or 400.\n"
    "A FIFF file larger than this is split into numbered MAT-files FILE_01.mat, FILE_02.mat, ...\n";

int UsageError(std::ostream& err, const std::string& message) {
  err << "quorvel: " << message << "\n" << kUsage;
  return 2;
}

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool errIsTerminal) {
  static const std::set<std::string> kSizes = {"20", "50", "100", "200", "300", "400"};
  TConsoleServices window(out, err, errIsTerminal);
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--max-size") {
      if (i + 1 >= args.size()) return UsageError(err, "--max-size needs a value");
      window.MaxSize = args[++i];
      if (kSizes.count(window.MaxSize) == 0) {
        return UsageError(err, "maximum size must be 20, 50, 100, 200, 300 or 400, not " + window.MaxSize);
      }
    } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
      return UsageError(err, "unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return UsageError(err, "convert needs at least one file");

  int status = 0;
  // The dialog only lets existing files through.
  for (const std::string& f : files) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) {
      window.Selection.push_back(f);
    } else {
      err << "quorvel: " << f << ": no such file\n";
      status = 1;
    }
  }
  if (window.Selection.empty()) return status;
  QueueMeshFiles(window);

  TForm2 form2;
  TForm1Commands commands(window, form2);
  const std::vector<std::string> chosen = window.Selection;
  try {
    commands.ConvertFiles();
  } catch (const std::exception& e) {
    err << "quorvel: " << e.what() << "\n";
    return 1;
  }
  const auto& handled = window.OpenDialog().Files;
  for (size_t i = 0; i < chosen.size() && i < handled.size(); ++i) {
    if (handled[i].empty()) {
      err << "quorvel: " << RejectionReason(chosen[i]) << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError(err, "no command");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
  if (command == "--version") {
    out << "Quorvel 4.3.3\n";
    return 0;
  }
  if (command == "convert") return RunConvert(args, out, err, errIsTerminal);
  if (command == "dipoles") return RunDipoles(args, out, err);
  if (command == "mesh") return RunMesh(args, out, err);
  return UsageError(err, "unknown command " + command);
}

}  // namespace quorvel
