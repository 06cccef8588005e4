// The dipole, mesh and convert commands of the command line, run in-process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/core/cli.h"
#include "platform/output_file.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

using test::RunQuorvel;
using test::TRun;

// Each test gets its own temporary folder. Write stores text there as a whole file and returns the
// full path to pass as an argument, so ListFolder can show exactly what a command added.
struct TCliFixture : ::testing::Test {
  TTempDir Dir;
  std::string Write(const std::string& name, const std::string& text) {
    WriteWholeFile(Dir.File(name), text.data(), text.size());
    return Dir.File(name);
  }
};

TEST_F(TCliFixture, DipolesPrintsOneLinePerDipole) {
  // 392 zero bytes are two records of the 196 bytes that the size check names in the next test, so
  // two lines of thirteen zeros are expected.
  const auto r = RunQuorvel({"dipoles", Write("two.bdip", std::string(392, '\0'))});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string zeros = "0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
  EXPECT_EQ(r.Out, zeros + zeros);
}

TEST_F(TCliFixture, DipolesRefusesAFileThatFailsTheCheck) {
  const std::string bad = Write("bad.bdip", std::string(200, '\0'));
  const auto r = RunQuorvel({"dipoles", bad});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find(bad), std::string::npos) << r.Err;
  // 200 bytes is not a whole number of 196-byte records, so the refusal names both the file and
  // the 196 it checked against.
  EXPECT_NE(r.Err.find("196"), std::string::npos) << r.Err;
}

TEST_F(TCliFixture, MeshConvertsTheNamedFile) {
  const auto r = RunQuorvel({"mesh", Write("head.mesh", "1\n1 2\n1\n1 1 1\n")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "<<<<<<mesh saved >>>>>>\n");
  EXPECT_EQ(test::ListFolder(Dir.Path()), "head.mesh head_mesh.mat");
}

TEST_F(TCliFixture, MeshRefusalOnStderrAndTheNextFileConverted) {
  // A first line that holds a blank cannot be the node count, so bad.mesh is refused on stderr
  // while good.mesh is still converted.
  const std::string bad = Write("bad.mesh", "1 2\n");
  const auto r = RunQuorvel({"mesh", bad, Write("good.mesh", "1\n1 2\n1\n1 1 1\n")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "quorvel: " + bad + ": not converted (cannot read mesh file " + bad +
                       ": no line without a blank to hold the node count)\n");
  EXPECT_EQ(r.Out, "<<<<<<mesh saved >>>>>>\n");
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.mesh good.mesh good_mesh.mat");
}

TEST_F(TCliFixture, MeshAskingForAnOutputBeyondTheBoundIsRefused) {
  // 300,000 lines of "0": every node line is filled in to six values.
  std::string text = "300000\n";
  for (int i = 0; i < 300000; ++i) text += "0\n";
  const std::string zeros = Write("zeros.mesh", text);
  const auto r = RunQuorvel({"mesh", zeros});
  EXPECT_EQ(r.Status, 1);
  // The file is 7 bytes for "300000\n" plus 300,000 two-byte lines, 600,007 bytes in all. Four
  // times that is 2,400,028, which is above 1 MiB but far below the 14,400,064 the count asks for,
  // so nothing is written.
  EXPECT_EQ(r.Err, "quorvel: " + zeros + ": not converted (cannot convert mesh file " + zeros +
                       ": its node count of 300,000 asks for 14,400,064 bytes of NodesPts, more than four times "
                       "the file's 600,007 bytes and 1 MiB)\n");
  EXPECT_EQ(test::ListFolder(Dir.Path()), "zeros.mesh");
}

TEST_F(TCliFixture, ConvertGivesEachMeshEntryItsOwnFile) {
  const std::string a = Write("a.mesh", "1\n1 2\n1\n1 1 1\n");
  const std::string b = Write("b.mesh", "1\n3 4\n1\n2 2 2\n");
  const auto r = RunQuorvel({"convert", a, b});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Each mesh gets its own .mat named after its stem, so neither overwrites the other.
  EXPECT_EQ(test::ListFolder(Dir.Path()), "a.mesh a_mesh.mat b.mesh b_mesh.mat");
}

TEST_F(TCliFixture, ConvertReportsAFailingDipoleCheck) {
  const std::string bad = Write("bad.bdip", std::string(200, '\0'));
  const std::string good = Write("good.bdip", std::string(196, '\0'));
  const auto r = RunQuorvel({"convert", bad, good});
  EXPECT_EQ(r.Status, 1);
  // Only the bad file appears on stderr; the good file shows as its own line in the stdout log.
  EXPECT_NE(r.Err.find(bad + ": not converted (not a dipole file"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find(good), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("\ngood.bdip\n"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace quorvel
