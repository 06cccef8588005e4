#include "formats/mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/commands.h"
#include "platform/error.h"
#include "platform/output_file.h"
#include "support/expect_throw.h"
#include "support/mat_reader.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ReadMatFile;
using test::TScriptedWindow;
using test::TTempDir;

constexpr double M = Tmesh::kMissing;

const std::string kSixLines = "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n1 2 3\n";

void WriteText(const std::string& path, const std::string& text) {
  WriteWholeFile(path, text.data(), text.size());
}

struct TMeshFixture : ::testing::Test {
  TTempDir Dir;
  TScriptedWindow Window;
  TMatWriter Writer;
  TWindowCommands Commands{Window, Writer};

  // Writes the mesh file and runs the mesh command with it as the answer.
  void Convert(const std::string& name, const std::string& content) {
    WriteText(Dir.File(name), content);
    Window.PrivateAnswers.push_back(Dir.File(name));
    Commands.ConvertMesh();
  }
};

TEST_F(TMeshFixture, SixLineExampleGivesNodesAndTriangle) {
  Convert("head.mesh", kSixLines);
  ASSERT_EQ(Window.PrivateDialogsShown.size(), 1u);
  EXPECT_EQ(Window.PrivateDialogsShown[0].Filter,
            (std::vector<std::pair<std::string, std::string>>{{"mesh files (*.mesh)", "*.mesh"}}));
  EXPECT_EQ(Window.Log, std::vector<std::string>{"<<<<<<mesh saved >>>>>>"});

  const auto vars = ReadMatFile(Dir.File("head_mesh.mat"));
  ASSERT_EQ(test::VarNames(vars), "NodesPts triangle");
  EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{6, 3}));
  EXPECT_EQ(vars[0].Values, (std::vector<double>{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(vars[1].Dims, (std::vector<size_t>{3, 1}));
  EXPECT_EQ(vars[1].Values, (std::vector<double>{1, 2, 3}));
}

TEST_F(TMeshFixture, CancelWritesNothing) {
  Commands.ConvertMesh();
  EXPECT_EQ(Window.PrivateDialogsShown.size(), 1u);
  EXPECT_TRUE(Window.Log.empty());
  EXPECT_EQ(test::ListFolder(Dir.Path()), "");
}

TEST_F(TMeshFixture, OutputNameDropsTheLastFiveCharacters) {
  Convert("scalp.mesh", kSixLines);
  Convert("scalp.msh", kSixLines);
  EXPECT_EQ(test::ListFolder(Dir.Path()), "scal_mesh.mat scalp.mesh scalp.msh scalp_mesh.mat");
}

// --- parsing: what the nodes and triangles hold --------------------------

struct TParseCase {
  const char* Name;
  std::string Content;
  std::vector<double> Nodes;      // 6 per node
  std::vector<double> Triangles;  // 3 per triangle
};

class MeshParse : public TMeshFixture, public ::testing::WithParamInterface<TParseCase> {};

TEST_P(MeshParse, NodesAndTrianglesAsStored) {
  const TParseCase& c = GetParam();
  Convert("case.mesh", c.Content);
  const auto vars = ReadMatFile(Dir.File("case_mesh.mat"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].Values, c.Nodes);
  EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{6, c.Nodes.size() / 6}));
  EXPECT_EQ(vars[1].Values, c.Triangles);
  EXPECT_EQ(vars[1].Dims, (std::vector<size_t>{3, c.Triangles.size() / 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshParse,
    ::testing::Values(
        TParseCase{"ShortNodeLineFilledWithMissing", "1\n1.5 2.5 3.5\n1\n1 1 1\n",
                   {1.5, 2.5, 3.5, M, M, M}, {1, 1, 1}},
        TParseCase{"CarriageReturnsIgnored",
                   "2\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n1\r\n1 2 3\r\n",
                   {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}, {1, 2, 3}},
        TParseCase{"NoFinalLineFeedLosesLastValue", "1\n0 0\n1\n1 2 3",
                   {0, 0, M, M, M, M}, {1, 2, M}},
        TParseCase{"ValuesBeyondTheSixthIgnored", "1\n1 2 3 4 5 6 7 8 x\n1\n1 2 3 4\n",
                   {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        TParseCase{"SignsDecimalsAndSingles", "1\n-1.25 .5 -.75 0.1 7 8\n1\n3 1 2\n",
                   {-1.25, 0.5, -0.75, double(0.1f), 7, 8}, {3, 1, 2}},
        TParseCase{"TabsAndLettersSkipped", "1\n1\t2 x3 4\n1\n1 2 3\n",
                   {12, 3, 4, M, M, M}, {1, 2, 3}},
        TParseCase{"NoTriangles", "1\n1 2\n0\n", {1, 2, M, M, M, M}, {}},
        TParseCase{"NoNodes", "0\n1\n1 2 3\n", {}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- refused files: a clear error, and no MAT-file --------------------------

struct TErrorCase {
  const char* Name;
  std::string Content;
  std::string Where;    // "line N", or "" when no line can be named
  std::string Reason;   // a part of the message
};

class MeshErrors : public TMeshFixture, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(MeshErrors, NamesFileAndLineAndLeavesNoMatFile) {
  const TErrorCase& c = GetParam();
  EXPECT_THROW_MSG(Convert("bad.mesh", c.Content), TError,
                   "cannot read mesh file " + Dir.File("bad.mesh") + ": " + c.Where);
  EXPECT_THROW_MSG(Convert("bad.mesh", c.Content), TError, c.Reason);
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.mesh");
  EXPECT_TRUE(Window.Log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshErrors,
    ::testing::Values(
        TErrorCase{"NodeCountBeyondTheFile", "9\n0 0\n1\n1 2 3\n", "line 1: ", "the file has 4 lines"},
        TErrorCase{"TriangleCountBeyondTheFile", "1\n0 0\n3\n1 2 3\n2 3 1\n", "line 3: ",
                   "lines 4 to 6, but the file has 5 lines"},
        TErrorCase{"OnlyOneCountLine", "0 0\n5\n1 2 3\n", "line 2: ", "triangle count"},
        TErrorCase{"NoCountLine", "0 0\n1 2 3\n", "", "node count"},
        TErrorCase{"CountNotAWholeNumber", "1.5\n0 0\n1\n1 2 3\n", "line 1: ", "'1.5'"},
        TErrorCase{"NegativeCount", "1\n0 0\n-1\n", "line 3: ", "negative"},
        TErrorCase{"BadNodeValue", "2\n0 0\n1..5 0\n1\n1 2 3\n", "line 3: ", "'1..5' is not a number"},
        TErrorCase{"EmptyValueFromTwoBlanks", "1\n0  0\n1\n1 2 3\n", "line 2: ", "value 2 (empty: two blanks"},
        TErrorCase{"TrailingBlank", "1\n0 0\n1\n1 2 3 \n", "line 4: ", "value 4 (empty: "},
        // Messages quote what the file holds, not what is left after stripping.
        TErrorCase{"CountOfLetters", "abc\n0 0\n1\n1 2 3\n", "line 1: ", "the node count 'abc' is not"},
        TErrorCase{"ValueOfLetters", "1\n0 ab\n1\n1 2 3\n", "line 2: ", "value 2 'ab' is not a number"},
        TErrorCase{"BadTriangleValue", "1\n0 0\n1\n1 - 3\n", "line 4: ", "value 2 '-'"},
        TErrorCase{"EmptyLineAfterLastTriangle", "1\n0 0\n1\n1 2 3\n\n", "line 5: ",
                   "the triangle count (an empty line)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- size: no fixed limits -------------------------------------------------

TEST_F(TMeshFixture, LargeMeshIsWrittenInPiecesWithAllLines) {
  // More nodes and triangles than one 3,000,000-byte buffer holds, and more
  // than 1,000,000 lines in all.
  const int nodes = 70000, triangles = 1000000;
  std::string text = std::to_string(nodes) + "\n";
  for (int i = 0; i < nodes; ++i) text += std::to_string(i) + " 1 2 3 4 5\n";
  text += std::to_string(triangles) + "\n";
  for (int i = 0; i < triangles; ++i) text += std::to_string(i) + " 0 7\n";
  Convert("big.mesh", text);

  const auto vars = ReadMatFile(Dir.File("big_mesh.mat"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{6, size_t(nodes)}));
  EXPECT_EQ(vars[1].Dims, (std::vector<size_t>{3, size_t(triangles)}));
  for (int i : {0, 62499, 62500, nodes - 1}) {
    EXPECT_EQ(vars[0].Values[6 * i], i) << i;
    EXPECT_EQ(vars[0].Values[6 * i + 5], 5) << i;
  }
  for (int i : {0, 124999, 125000, 250000, triangles - 1}) {
    EXPECT_EQ(vars[1].Values[3 * i], double(float(i))) << i;
    EXPECT_EQ(vars[1].Values[3 * i + 2], 7) << i;
  }
}

// --- the reader's own operations -------------------------------------------

TEST(MeshReader, ValuesOutsideTheCountsReadAsZero) {
  TTempDir dir;
  WriteText(dir.File("m.mesh"), kSixLines);
  Tmesh mesh;
  mesh.LoadMesh(dir.File("m.mesh"));
  EXPECT_EQ(mesh.NodeCount(), 3);
  EXPECT_EQ(mesh.TriangleCount(), 1);
  EXPECT_EQ(mesh.NodeValue(3, 0), 0);
  EXPECT_EQ(mesh.NodeValue(0, 6), 0);
  EXPECT_EQ(mesh.TriangleValue(1, 0), 0);
  EXPECT_EQ(mesh.TriangleValue(0, 3), 0);
  EXPECT_EQ(mesh.TriangleValue(0, 0), 1);
  EXPECT_EQ(mesh.TriangleValue(0, 2), 3);
}

TEST(MeshReader, ReadTokensKeepsEmptyValuesAndStopsAtTheLineFeed) {
  Tmesh mesh;
  const std::string text = " 1.5  -2x\r\nnext";
  mesh.LoadFromBytes(std::vector<uint8_t>(text.begin(), text.end()));
  mesh.ReadTokens();
  EXPECT_EQ(mesh.Tokens, (std::vector<std::string>{"", "1.5", "", "-2"}));
  EXPECT_EQ(mesh.RawTokens, (std::vector<std::string>{"", "1.5", "", "-2x"}));
  EXPECT_EQ(mesh.Position(), 11);
}

TEST_F(TMeshFixture, NumbersInExponentFormKeepTheirExponent) {
  Convert("e.mesh", "1\n2e5 1.5E-3 -2.5e+2\n1\n1 2 3\n");
  const auto vars = ReadMatFile(Dir.File("e_mesh.mat"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].Values[0], 200000);
  EXPECT_EQ(vars[0].Values[1], double(1.5e-3f));
  EXPECT_EQ(vars[0].Values[2], -250);
}

}  // namespace
}  // namespace quorvel
