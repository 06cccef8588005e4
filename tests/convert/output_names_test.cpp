// The names of every output, from their inputs' names, and which names in a
// folder are outputs of an input.
#include "convert/output_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(OutputNamesTest, EachKindOfOutputFromItsInputsName) {
  struct TCase {
    std::string Got;
    std::string Expected;
  };
  const TCase cases[] = {
      // FIFF: the path before the last point of the name, then ".mat".
      {SingleOutputName("/meas/run1.fif"), "/meas/run1.mat"},
      {SingleOutputName("/meas/run1.raw.fif"), "/meas/run1.raw.mat"},
      {SingleOutputName("/meas.v2/run1"), "/meas.v2/run1.mat"},
      // Numbered: two digits, then three from 100.
      {NumberedOutputName("/meas/run1.fif", 1), "/meas/run1_01.mat"},
      {NumberedOutputName("/meas/run1.fif", 99), "/meas/run1_99.mat"},
      {NumberedOutputName("/meas/run1.fif", 100), "/meas/run1_100.mat"},
      // From disk: the last four characters of the name go, however it ends.
      {FiffOutputName("/meas/run1.fif", TNaming::AlwaysNumbered, true, 2), "/meas/run1_02.mat"},
      {FiffOutputName("/meas/run1.fiff", TNaming::AlwaysNumbered, true, 1), "/meas/run1._01.mat"},
      {FiffOutputName("/meas.v2/ab", TNaming::AlwaysNumbered, true, 1), "/meas.v2/_01.mat"},
      {FiffOutputName("/meas/run1.fif", TNaming::SingleOrNumbered, false, 1), "/meas/run1.mat"},
      // A compressed file is named as the file it holds.
      {NamedAfter("/meas/run1.fif.gz", true), "/meas/run1.fif"},
      {NamedAfter("/meas/run1.fif.gz", false), "/meas/run1.fif.gz"},
      {NamedAfter("/meas/x.fif", true), "/meas/x.fif"},
      {NamedAfter("/meas/.gz", true), "/meas/.gz"},
      {SingleOutputName(NamedAfter("/meas/x.gz", true)), "/meas/x.mat"},
      // Dipoles, meshes and images.
      {DipoleOutputName("/data/sub1.bdip"), "/data/sub1.mat"},
      {DipoleOutputName("/data/a.b.bdip"), "/data/a.b.mat"},
      {MeshOutputName("/data/head.mesh"), "/data/head_mesh.mat"},
      {MriImageName("/data/mri/", 1), "/data/mri/image001.bmp"},
      {MriImageName("/data/mri/", 1000), "/data/mri/image1000.bmp"},
      {MriImageName("", 12), "image012.bmp"},
      // An output folder takes the name alone.
      {PlacedIn("", "/data/run1.mat"), "/data/run1.mat"},
      {PlacedIn("/scratch", "/data/run1.mat"), "/scratch/run1.mat"},
      {ImageFolder("/data/t1.fif", ""), "/data/"},
      {ImageFolder("t1.fif", ""), ""},
      {ImageFolder("/data/t1.fif", "/scratch"), "/scratch/"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Expected);
}

TEST(OutputNamesTest, WhichNamesAreOutputsOfAnInput) {
  EXPECT_EQ(OutputBases("rec.fif"), (std::vector<std::string>{"rec"}));
  EXPECT_EQ(OutputBases("rec.fif.gz"), (std::vector<std::string>{"rec.fif", "rec"}));
  EXPECT_EQ(BaseOfOutputs("rec.mat", "rec.fif.gz"), "rec");
  EXPECT_EQ(BaseOfOutputs("rec._01.mat", "rec.fiff"), "rec.");
  EXPECT_EQ(BaseOfOutputs("other.mat", "rec.fif"), std::nullopt);
  struct TCase {
    const char* Name;
    std::optional<int> Number;
  };
  const TCase cases[] = {{"rec.mat", 0},         {"rec_01.mat", 1},     {"rec_100.mat", 100},
                         {"rec_1.mat", {}},      {"rec_001.mat", {}},   {"rec_00.mat", {}},
                         {"rec_ab.mat", {}},     {"record_01.mat", {}}, {"rec_01.mat.bak", {}},
                         {"rec_01_01.mat", {}}};
  for (const TCase& c : cases) EXPECT_EQ(OutputNumber(c.Name, "rec"), c.Number) << c.Name;
}

}  // namespace
}  // namespace quorvel
