/*
 * Builds the ordered list of paths where the window module may be, picks the first that is a
 * regular file, and words the message shown when none is. The same list from WindowModulePlaces
 * feeds FindWindowModule and MissingWindowMessage, so the message names exactly the places
 * searched, in the order they were tried.
 */
#include "app/core/window_module_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvel {

namespace fs = std::filesystem;

std::vector<std::string> WindowModulePlaces(const std::string& executable, const std::string& relativeDir,
                                            const std::string& installedDir) {
  std::vector<std::string> places;
  const auto add = [&places](const fs::path& folder) {
    // Each place is normalised before the duplicate test, so folder "/opt/q/bin" with relativeDir
    // "." gives "/opt/q/bin/./quorvel-window.so", which collapses to the same entry as the plain
    // folder and is kept once.
    const std::string place = (folder / kWindowModuleName).lexically_normal().string();
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  };
  if (!executable.empty()) {
    // relativeDir is joined onto this folder with std::filesystem's "/", so an absolute
    // relativeDir replaces the folder instead of extending it.
    const fs::path folder = fs::path(executable).parent_path();
    add(folder);
    if (!relativeDir.empty()) add(folder / relativeDir);
  }
  if (!installedDir.empty()) add(installedDir);
  return places;
}

std::string FindWindowModule(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable place count as absent instead of
    // throwing; a directory of that name does not count.
    if (fs::is_regular_file(place, ec)) return place;
  }
  return {};
}

std::string MissingWindowMessage(const std::vector<std::string>& places, bool builtWithWindow) {
  // Without a window build the places are not listed, since none of them could hold the module.
  if (!builtWithWindow) {
    return "quorvel: this build has no window (it was built with -DQUORVEL_WITH_GUI=OFF); "
           "the commands run without one.\n"
           "Try 'quorvel --help' for the usage.\n";
  }
  std::string message = "quorvel: cannot open the window: its module " + std::string(kWindowModuleName) +
                        " is missing. Looked in:\n";
  for (const std::string& place : places) message += "  " + place + "\n";
  message +=
      "Install Quorvel with 'cmake --install BUILD-FOLDER --prefix PREFIX' and start PREFIX/bin/quorvel, "
      "or keep " + std::string(kWindowModuleName) + " beside quorvel.\n"
      "The commands run without the window: try 'quorvel --help'.\n";
  return message;
}

}  // namespace quorvel
