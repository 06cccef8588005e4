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
#include <system_error>
#include <vector>

#include "app/core/cli.h"
#include "app/core/window_module_path.h"
#include "platform/output_file.h"

namespace {

#ifndef QUORVEL_WINDOW_MODULE_DIR
#define QUORVEL_WINDOW_MODULE_DIR ""
#endif
#ifndef QUORVEL_WINDOW_MODULE_FROM_BIN
#define QUORVEL_WINDOW_MODULE_FROM_BIN ""
#endif
#ifdef QUORVEL_HAS_WINDOW
constexpr bool kHasWindow = true;
#else
constexpr bool kHasWindow = false;
#endif

int OpenWindow(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::vector<std::string> places = quorvel::WindowModulePlaces(
      ec ? std::string() : self.string(), QUORVEL_WINDOW_MODULE_FROM_BIN, QUORVEL_WINDOW_MODULE_DIR);
  const std::string module = kHasWindow ? quorvel::FindWindowModule(places) : std::string();
  if (module.empty()) {
    std::cerr << quorvel::MissingWindowMessage(places, kHasWindow);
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
