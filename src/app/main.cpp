// quorvel: the window without arguments, the command line with a command.
//
// The window lives in a module loaded only when it is opened: batch
// conversions then start without loading the window toolkit, whose loading
// would otherwise cost each run a noticeable fraction of a second.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "app/core/cli.h"
#include "platform/output_file.h"

namespace {

constexpr const char* kWindowModule = "quorvel-window.so";

// Next to the executable (the build folder), else where it is installed.
std::string FindWindowModule() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = self.parent_path() / kWindowModule;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
#ifdef QUORVEL_WINDOW_MODULE_DIR
  const std::filesystem::path installed = std::filesystem::path(QUORVEL_WINDOW_MODULE_DIR) / kWindowModule;
  if (std::filesystem::exists(installed, ec)) return installed.string();
#endif
  return {};
}

int OpenWindow(int argc, char** argv) {
  const std::string module = FindWindowModule();
  if (module.empty()) {
    std::cerr << "quorvel: this build has no window; the commands run without one.\n"
                 "Try 'quorvel --help' for the usage.\n";
    return 2;
  }
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::cerr << "quorvel: cannot load the window from " << module << ": " << dlerror() << "\n";
    return 2;
  }
  using TRunWindow = int (*)(int, char**);
  auto run = reinterpret_cast<TRunWindow>(dlsym(handle, "QuorvelRunWindow"));
  if (run == nullptr) {
    std::cerr << "quorvel: " << module << " is not the window module\n";
    return 2;
  }
  return run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  // A conversion stopped by Ctrl+C or a kill leaves no hidden temporary file.
  quorvel::RemoveOutputsOnSignals();
  if (argc == 1) return OpenWindow(argc, argv);
  return quorvel::RunCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
