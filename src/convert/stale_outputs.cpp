#include "convert/stale_outputs.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "convert/output_names.h"
#include "platform/paths.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGz = ".gz";

// The folder a path's parent part names: "." for a bare name.
fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// The bare names of the regular files in folder.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) names.insert(it->path().filename().string());
  }
  return names;
}

// Whether names holds an input of its own for the output stem + ".mat": a
// file stem + "." + another extension (which a compressed file follows with
// ".gz"), other than the converted file.
bool HasOwnInput(const std::set<std::string>& names, const std::string& stem, const std::string& input) {
  for (auto it = names.lower_bound(stem + "."); it != names.end() && it->starts_with(stem + "."); ++it) {
    std::string extension = it->substr(stem.size() + 1);
    if (extension.ends_with(kGz)) extension.resize(extension.size() - kGz.size());
    if (*it != input && extension != "mat" && extension.find('.') == std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> StaleOutputs(const std::string& input, const std::vector<std::string>& written) {
  if (written.empty()) return {};
  const fs::path first(written.front());
  const fs::path folder = first.parent_path();
  const std::string input_name = fs::path(input).filename().string();
  const std::optional<std::string> base = BaseOfOutputs(first.filename().string(), input_name);
  if (!base) return {};

  std::set<std::string> ours;
  for (const std::string& path : written) ours.insert(fs::path(path).filename().string());
  const std::set<std::string> names = FilesIn(FolderOf(first));
  // Written into an output folder, an output's own input lies in the folder
  // of the converted file, not beside the output.
  const fs::path input_folder = FolderOf(input);
  std::error_code ec;
  const bool elsewhere = !fs::equivalent(input_folder, FolderOf(first), ec);
  const std::set<std::string> input_names = elsewhere ? FilesIn(input_folder) : std::set<std::string>{};
  std::vector<std::pair<int, std::string>> stale;  // (part number, 0 for none; name)
  for (const std::string& name : names) {
    if (ours.contains(name)) continue;
    const std::optional<int> number = OutputNumber(name, *base);
    if (!number) continue;
    const std::string stem = name.substr(0, name.size() - 4);
    if (HasOwnInput(names, stem, input_name) || HasOwnInput(input_names, stem, input_name)) continue;
    stale.emplace_back(*number, name);
  }
  std::sort(stale.begin(), stale.end());
  std::vector<std::string> paths;
  for (const auto& [number, name] : stale) paths.push_back(folder.empty() ? name : (folder / name).string());
  return paths;
}

std::string StaleOutputsWarning(const std::string& input, const std::vector<std::string>& stale) {
  std::string names;
  for (const std::string& name : stale) names += (names.empty() ? "" : ", ") + ShownPath(name);
  return names + (stale.size() == 1 ? " is" : " are") + " from an earlier conversion of " + ShownPath(input) +
         " (this one did not write " + (stale.size() == 1 ? "it" : "them") + ")";
}

}  // namespace quorvel
