#pragma once
// Where quorvel finds the module that holds its window, and what it says when
// it finds none. The executable links no window toolkit; it loads the module
// only when it opens the window.
#include <string>
#include <vector>

namespace quorvel {

inline constexpr const char* kWindowModuleName = "quorvel-window.so";

// The places to look, in order: beside the executable (a build folder), then
// the module folder relative to the executable's folder (an installation,
// wherever its prefix was moved or chosen at install time), then the module
// folder compiled in for the configured prefix. executable is empty when the
// program cannot tell where it is; relativeDir and installedDir may be empty.
std::vector<std::string> WindowModulePlaces(const std::string& executable, const std::string& relativeDir,
                                            const std::string& installedDir);

// The first of places that exists as a file; empty when none does.
std::string FindWindowModule(const std::vector<std::string>& places);

// What the user is told when no place holds the module: what is missing and
// where it was looked for, or that the build has no window at all.
std::string MissingWindowMessage(const std::vector<std::string>& places, bool builtWithWindow);

}  // namespace quorvel
