#pragma once
// The names of everything Quorvel writes, made here and nowhere else: the
// MAT-files of a FIFF file (one, or numbered parts), of dipole and mesh
// files, the images of MRI slices, where an output folder puts them, and
// which names in a folder are the outputs of an input. A name comes from the
// input's own name only: a "." in a folder's name never counts, and no cut of
// a name reaches into its folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// How the MAT-files of a FIFF file are named.
enum class TNaming {
  // One file, the path without the extension of its name then ".mat", when
  // the file is not larger than the maximum output size; else numbered parts,
  // the path without the extension then "_01.mat", "_02.mat", ... (three
  // digits from 100).
  SingleOrNumbered,
  // Always numbered, from the path without the last four characters of its
  // name (the ".fif"; never more than the name).
  AlwaysNumbered,
};

// The path a FIFF file's outputs are named after: its own, without ".gz" when
// it is gzip-compressed ("run1.fif.gz" is named as "run1.fif").
std::string NamedAfter(const std::string& fiffPath, bool compressed);
// The name (without folder) a FIFF file's outputs are named from, as the
// naming gives it: the name it is named after, without its extension, or,
// always numbered, without its last four characters ("run1" for
// "/meas/run1.fif.gz" compressed, "run1." for "run1.fiff" always numbered).
std::string_view FiffOutputBase(std::string_view fiffPath, bool compressed, TNaming naming);
// Output part (from 1) of a FIFF file named after namedAfter; numbered or
// not, as the naming and the file's size decide.
std::string FiffOutputName(const std::string& namedAfter, TNaming naming, bool numbered, int part);
std::string SingleOutputName(const std::string& namedAfter);
std::string NumberedOutputName(const std::string& namedAfter, int part);

// A dipole file's MAT-file: the path without its extension, then ".mat".
std::string DipoleOutputName(const std::string& path);
// A mesh file's: the path without its last five characters, then "_mesh.mat".
std::string MeshOutputName(const std::string& path);
// The image of MRI slice number (from 1) in folder (a path ending in "/", or
// empty for the current folder): "image", the number in at least three
// digits, ".bmp".
std::string MriImageName(const std::string& folder, int64_t number);

// Where an output goes: where its name puts it, or, with an output folder,
// into that folder under the same file name.
std::string PlacedIn(const std::string& outputFolder, const std::string& output);
// The folder an input's images go into (ending in "/", or empty for the
// current folder): the input's own, or the output folder.
std::string ImageFolder(const std::string& input, const std::string& outputFolder);

// The bases the MAT-files of an input file of that name are named from: the
// name without its extension, and, for a compressed name, without ".gz" and
// then its extension.
std::vector<std::string> OutputBases(const std::string& inputName);
// The base of the outputs whose first is named firstName, written from an
// input named inputName: one of the input's bases for a single output, the
// name before "_01.mat" for numbered ones; none when it is neither.
std::optional<std::string> BaseOfOutputs(const std::string& firstName, const std::string& inputName);
// Whether a file name is an output of base: 0 for its single output
// (base + ".mat"), the part number for a numbered one (base + "_07.mat"),
// none for any other name.
std::optional<int> OutputNumber(const std::string& name, const std::string& base);

}  // namespace quorvel
