// Outputs of an earlier conversion beside the files a conversion wrote: which
// names count, in which order they are given, and the warning.
#include "convert/stale_outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

// Writes the text "old" to the path, creating or truncating the file; only the file's existence
// matters to StaleOutputs, not its contents.
void Touch(const std::string& path) { std::ofstream(path) << "old"; }

TEST(StaleOutputsTest, NamesTheOtherOutputsOfTheSameNamingRuleOnly) {
  struct Case {
    const char* Title;
    std::string Input;
    std::vector<std::string> Written;  // names in the folder, written now
    std::vector<std::string> Present;  // other names in the folder
    std::vector<std::string> Stale;
  };
  // The first case shows that stale names come back in number order, not folder or listing order:
  // rec_100.mat follows rec_99.mat.
  const std::vector<Case> cases = {
      {"one file now, numbered before: in number order, 100 after 99",
       "rec.fif",
       {"rec.mat"},
       {"rec_02.mat", "rec_100.mat", "rec_01.mat", "rec_99.mat"},
       {"rec_01.mat", "rec_02.mat", "rec_99.mat", "rec_100.mat"}},
      {"numbered now: the single file and the higher numbers of before",
       "rec.fif",
       {"rec_01.mat", "rec_02.mat"},
       {"rec.mat", "rec_03.mat"},
       {"rec.mat", "rec_03.mat"}},
      {"names the rule does not give, and outputs of other inputs",
       "rec.fif",
       {"rec.mat"},
       {"rec_1.mat", "rec_001.mat", "rec_00.mat", "rec_ab.mat", "record_01.mat", "rec_01.mat.bak",
        "rec_03.mat", "rec_03.fif", ".rec_02.mat.part-x1y2z3"},
       {}},
      {"a compressed input, named without .gz; a compressed input of another output's name is its own",
       "rec.fif.gz",
       {"rec.mat"},
       {"rec_01.mat", "rec_02.mat", "rec_02.fif.gz", "rec.fif.mat"},
       {"rec_01.mat"}},
      {"numbered from a compressed input",
       "rec.fif.gz",
       {"rec_01.mat", "rec_02.mat"},
       {"rec.mat", "rec_03.mat"},
       {"rec.mat", "rec_03.mat"}},
      {"a single output that looks numbered: its own numbered outputs only",
       "rec_01.fif",
       {"rec_01.mat"},
       {"rec.mat", "rec_02.mat", "rec_01_01.mat"},
       {"rec_01_01.mat"}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder, so the files of one case never count as present in the next.
    TTempDir dir;
    const std::string input = dir.File(c.Input);
    // The input itself sits in the folder too; in the third case rec_03.fif is another input's
    // file and must not be named as an output.
    Touch(input);
    std::vector<std::string> written;
    for (const std::string& name : c.Written) {
      Touch(dir.File(name));
      written.push_back(dir.File(name));
    }
    for (const std::string& name : c.Present) Touch(dir.File(name));
    std::vector<std::string> expected;
    for (const std::string& name : c.Stale) expected.push_back(dir.File(name));
    // Expected names are full paths in the temporary folder and compared as ordered vectors, so
    // both membership and order are checked.
    EXPECT_EQ(StaleOutputs(input, written), expected) << c.Title;
  }
}

TEST(StaleOutputsTest, NothingWrittenOrAnotherKindOfOutputNamesNothing) {
  TTempDir dir;
  Touch(dir.File("head.mesh"));
  Touch(dir.File("head_mesh.mat"));
  Touch(dir.File("head_01.mat"));
  // Even with head_01.mat beside it, a conversion that wrote nothing yields no stale names.
  EXPECT_TRUE(StaleOutputs(dir.File("head.mesh"), {}).empty());
  // Writing head_mesh.mat still makes head_01.mat no stale output of head.mesh.
  EXPECT_TRUE(StaleOutputs(dir.File("head.mesh"), {dir.File("head_mesh.mat")}).empty());
}

TEST(StaleOutputsTest, TheWarningNamesTheFilesAndTheInput) {
  // Names are joined with ", ", and the count chooses the wording: two or more take "are" and
  // "them", one takes "is" and "it".
  EXPECT_EQ(StaleOutputsWarning("rec.fif", {"rec_01.mat", "rec_02.mat"}),
            "rec_01.mat, rec_02.mat are from an earlier conversion of rec.fif (this one did not write "
            "them)");
  EXPECT_EQ(StaleOutputsWarning("rec.fif", {"rec.mat"}),
            "rec.mat is from an earlier conversion of rec.fif (this one did not write it)");
}

}  // namespace
}  // namespace quorvel
