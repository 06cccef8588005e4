/*
 * Builds every output file name from the last component of an input path, and reads folder
 * listings back into output numbers. The name-making functions cut only the text after the last
 * '/' and then put the folder back, so a dot in a folder never counts. FiffOutputName is the
 * shared path for single and numbered MAT-files. BaseOfOutputs and OutputNumber reverse that
 * scheme: the first finds the base from the first output's name, and the second classifies other
 * names against that base.
 */
#include "convert/output_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

constexpr std::string_view kMat = ".mat";
constexpr std::string_view kGz = ".gz";

// Part 7 gives "_07.mat"; the "00" pattern pads to at least two digits.
std::string PartSuffix(int part) { return "_" + FormatFloat("00", part) + std::string(kMat); }

// The name without the extension of its last part, "run1" for "run1.fif".
std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The part number that text spells as the numbered outputs spell it ("01" to
// "99", then "100", ...); none when it spells none.
std::optional<int> PartNumber(const std::string& text) {
  // Two to nine characters: fewer cannot be a padded part number, and nine digits stay below the
  // int range that std::stoi must fit.
  if (text.size() < 2 || text.size() > 9) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  const int number = std::stoi(text);
  // Formatting the number again must give back the same text, so "007" is refused while "07" and
  // "100" pass; "00" fails because it is below 1.
  if (number < 1 || FormatFloat("00", number) != text) return std::nullopt;
  return number;
}

// The name of a path, without ".gz" when it is compressed (a name that is
// only ".gz" is kept).
std::string_view NameNamedAfter(std::string_view path, bool compressed) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A bare ".gz" stays whole rather than becoming an empty name; "/meas/run1.fif.gz", compressed,
  // gives "run1.fif".
  if (!compressed || !name.ends_with(kGz) || name.size() == kGz.size()) return name;
  return name.substr(0, name.size() - kGz.size());
}

}  // namespace

std::string NamedAfter(const std::string& fiffPath, bool compressed) {
  const std::string_view name = NameNamedAfter(fiffPath, compressed);
  return FolderPartOf(fiffPath) + std::string(name);
}

// The returned view points into the characters of fiffPath and is valid only as long as they are.
std::string_view FiffOutputBase(std::string_view fiffPath, bool compressed, TNaming naming) {
  const std::string_view name = NameNamedAfter(fiffPath, compressed);
  // "run1.fiff" gives "run1."; a name of four characters or fewer gives an empty base rather than
  // a negative cut.
  if (naming == TNaming::AlwaysNumbered) return name.substr(0, name.size() > 4 ? name.size() - 4 : 0);
  // Without a dot, rfind gives npos and the whole name is kept.
  return name.substr(0, name.rfind('.'));
}

std::string SingleOutputName(const std::string& namedAfter) {
  return FiffOutputName(namedAfter, TNaming::SingleOrNumbered, false, 1);
}

std::string NumberedOutputName(const std::string& namedAfter, int part) {
  return FiffOutputName(namedAfter, TNaming::SingleOrNumbered, true, part);
}

std::string FiffOutputName(const std::string& namedAfter, TNaming naming, bool numbered, int part) {
  // namedAfter has already lost its ".gz", so no compression is passed here.
  const std::string base = FolderPartOf(namedAfter) + std::string(FiffOutputBase(namedAfter, false, naming));
  return base + (numbered || naming == TNaming::AlwaysNumbered ? PartSuffix(part) : std::string(kMat));
}

std::string DipoleOutputName(const std::string& path) { return WithoutExtension(path) + std::string(kMat); }

std::string MeshOutputName(const std::string& path) { return WithoutLastOfName(path, 5) + "_mesh.mat"; }

std::string MriImageName(const std::string& folder, int64_t number) {
  // Slice 7 becomes "image007.bmp", while slice 1234 keeps all four digits.
  return folder + "image" + FormatFloat("000", static_cast<double>(number)) + ".bmp";
}

std::string PlacedIn(const std::string& outputFolder, const std::string& output) {
  // Without an output folder, the path is used as given, folder included.
  if (outputFolder.empty()) return output;
  return outputFolder + "/" + FileNameOf(output);
}

std::string ImageFolder(const std::string& input, const std::string& outputFolder) {
  return outputFolder.empty() ? FolderPartOf(input) : outputFolder + "/";
}

std::vector<std::string> OutputBases(const std::string& inputName) {
  std::vector<std::string> bases{Stem(inputName)};
  // "run1.fif.gz" gives the bases "run1.fif" and "run1", so outputs named either way are found.
  if (inputName.ends_with(kGz)) bases.push_back(Stem(inputName.substr(0, inputName.size() - kGz.size())));
  return bases;
}

std::optional<std::string> BaseOfOutputs(const std::string& firstName, const std::string& inputName) {
  for (const std::string& base : OutputBases(inputName)) {
    // A single output is tried before the numbered pattern, so an input whose own stem ends in
    // "_01" is still read as a single output.
    if (firstName == base + std::string(kMat)) return base;
  }
  const std::string first_part = PartSuffix(1);
  if (firstName.ends_with(first_part)) return firstName.substr(0, firstName.size() - first_part.size());
  return std::nullopt;
}

std::optional<int> OutputNumber(const std::string& name, const std::string& base) {
  // The size check stops the base and ".mat" from overlapping: base "a.mat" with name "a.mat"
  // passes both affix tests but has no room for both.
  if (!name.starts_with(base) || !name.ends_with(kMat) || name.size() < base.size() + kMat.size()) {
    return std::nullopt;
  }
  const std::string middle = name.substr(base.size(), name.size() - base.size() - kMat.size());
  // An empty middle is base + ".mat", the single output.
  if (middle.empty()) return 0;
  if (middle[0] != '_') return std::nullopt;
  // "run1_07.mat" against base "run1" leaves "_07", which gives 7.
  return PartNumber(middle.substr(1));
}

}  // namespace quorvel
