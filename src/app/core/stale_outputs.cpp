#include "app/core/stale_outputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMat = ".mat";
constexpr std::string_view kFirstPart = "_01.mat";
constexpr std::string_view kGz = ".gz";

// The part number that text spells as the numbered outputs spell it ("01" to
// "99", then "100", ...); 0 when it spells none.
int PartNumber(const std::string& text) {
  if (text.size() < 2 || text.size() > 9) return 0;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return 0;
  const int number = std::stoi(text);
  return number >= 1 && FormatFloat("00", number) == text ? number : 0;
}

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

// The name without the extension of its last part, "run1" for "run1.fif".
std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

}  // namespace

std::vector<std::string> StaleOutputs(const std::string& input, const std::vector<std::string>& written) {
  if (written.empty()) return {};
  const fs::path first(written.front());
  const fs::path folder = first.parent_path();
  const std::string first_name = first.filename().string();
  const std::string input_name = fs::path(input).filename().string();

  // The base the naming rule used: the single output is the input's name
  // with ".mat" for its extension, else the outputs are numbered from _01.
  // A compressed input's outputs are named after it without ".gz".
  std::string base;
  const std::string unzipped =
      input_name.ends_with(kGz) ? input_name.substr(0, input_name.size() - kGz.size()) : input_name;
  if (first_name == Stem(input_name) + std::string(kMat)) {
    base = Stem(input_name);
  } else if (first_name == Stem(unzipped) + std::string(kMat)) {
    base = Stem(unzipped);
  } else if (first_name.ends_with(kFirstPart)) {
    base = first_name.substr(0, first_name.size() - kFirstPart.size());
  } else {
    return {};
  }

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
    if (ours.contains(name) || !name.starts_with(base) || !name.ends_with(kMat)) continue;
    const std::string middle = name.substr(base.size(), name.size() - base.size() - kMat.size());
    int number = 0;
    if (!middle.empty()) {
      if (middle[0] != '_' || (number = PartNumber(middle.substr(1))) == 0) continue;
    }
    const std::string stem = name.substr(0, name.size() - kMat.size());
    if (HasOwnInput(names, stem, input_name) || HasOwnInput(input_names, stem, input_name)) continue;
    stale.emplace_back(number, name);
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
