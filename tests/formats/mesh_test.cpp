/*
 * Checks the mesh converter. It reads a text file holding a node count, that many node lines of up
 * to six values, a triangle count and that many triangle lines of three values. It writes them to
 * a MAT-file as NodesPts, six rows per node, and triangle, three rows per triangle. The scripted
 * window answers the file dialog of TWindowCommands. The command then parses the file, checks the
 * output size against four times the file plus 1 MiB, writes the MAT-file and logs. The cases
 * cover lenient parsing, refusals that name file and line and leave no MAT-file, meshes written in
 * pieces, and the reader's own calls.
 */
#include "formats/mesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/commands.h"
#include "platform/error.h"
#include "platform/output_file.h"
#include "support/expect_throw.h"
#include "support/failing_output.h"
#include "support/mat_reader.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ReadMatFile;
using test::TScriptedWindow;
using test::TTempDir;

// The fill value for every value that a node or triangle line lacks.
constexpr double M = TMeshFile::kMissing;

// Three nodes and one triangle joining nodes 1, 2 and 3.
const std::string kSixLines = "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n1 2 3\n";

void WriteText(const std::string& path, const std::string& text) {
  WriteWholeFile(path, text.data(), text.size());
}

struct TMeshFixture : ::testing::Test {
  TTempDir Dir;
  TScriptedWindow Window;
  TMatWriter Writer;
  // Built from Window and Writer, which are declared first and so exist by then.
  TWindowCommands Commands{Window, Writer};

  // Writes the mesh file and runs the mesh command with it as the answer.
  void Convert(const std::string& name, const std::string& content) {
    WriteText(Dir.File(name), content);
    // Queued before the command so that its file dialog returns this path. With nothing queued the
    // dialog counts as cancelled, as CancelWritesNothing shows.
    Window.PrivateAnswers.push_back(Dir.File(name));
    Commands.ConvertMesh();
  }
};

TEST_F(TMeshFixture, SixLineExampleGivesNodesAndTriangle) {
  Convert("head.mesh", kSixLines);
  ASSERT_EQ(Window.PrivateDialogsShown.size(), 1u);
  // The dialog offers *.mesh files only.
  EXPECT_EQ(Window.PrivateDialogsShown[0].Filter,
            (std::vector<std::pair<std::string, std::string>>{{"mesh files (*.mesh)", "*.mesh"}}));
  EXPECT_EQ(Window.Log, (std::vector<std::string>{"<<<<<<mesh saved >>>>>>",
                                                  "head.mesh: wrote " + Dir.File("head_mesh.mat")}));

  const auto vars = ReadMatFile(Dir.File("head_mesh.mat"));
  ASSERT_EQ(test::VarNames(vars), "NodesPts triangle");
  // Each node is a column of six, so the column-major values run node by node as in the file.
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
  // Rows are fixed and columns follow the counts, so an empty list gives zero columns.
  EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{6, c.Nodes.size() / 6}));
  EXPECT_EQ(vars[1].Values, c.Triangles);
  EXPECT_EQ(vars[1].Dims, (std::vector<size_t>{3, c.Triangles.size() / 3}));
  // The size the output bound is checked against is the size written.
  EXPECT_EQ(TMeshFile(Dir.File("case.mesh")).MatFileSize(), std::filesystem::file_size(Dir.File("case_mesh.mat")));
}

// A short node line is filled with M, and text past the sixth node value or third triangle value
// is ignored. Letters beside digits are dropped ('x3' reads 3), and a last line without a line
// feed is still read. Values pass through single precision, so 0.1 is stored as double(0.1f).
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshParse,
    ::testing::Values(
        TParseCase{"ShortNodeLineFilledWithMissing", "1\n1.5 2.5 3.5\n1\n1 1 1\n",
                   {1.5, 2.5, 3.5, M, M, M}, {1, 1, 1}},
        TParseCase{"CarriageReturnsIgnored",
                   "2\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n1\r\n1 2 3\r\n",
                   {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}, {1, 2, 3}},
        // As editors save them: no final line feed, tabs, carriage returns.
        TParseCase{"NoFinalLineFeedKeepsTheLastValue", "1\n0 0\n1\n1 2 3",
                   {0, 0, M, M, M, M}, {1, 2, 3}},
        TParseCase{"NoFinalLineFeedAfterTheTriangleCount", "1\n0 0\n0", {0, 0, M, M, M, M}, {}},
        TParseCase{"TabsSeparateValues", "2\n0\t0\t0\t0\t0\t1\n1\t0 0\t0\n1\n1\t2\t3\n",
                   {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, M, M}, {1, 2, 3}},
        TParseCase{"TabsCarriageReturnsAndNoFinalLineFeed", "2\r\n0\t0\t0\r\n1 0 0\r\n1\r\n1\t2\t3",
                   {0, 0, 0, M, M, M, 1, 0, 0, M, M, M}, {1, 2, 3}},
        TParseCase{"ValuesBeyondTheSixthIgnored", "1\n1 2 3 4 5 6 7 8 x\n1\n1 2 3 4\n",
                   {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        TParseCase{"SignsDecimalsAndSingles", "1\n-1.25 .5 -.75 0.1 7 8\n1\n3 1 2\n",
                   {-1.25, 0.5, -0.75, double(0.1f), 7, 8}, {3, 1, 2}},
        TParseCase{"LettersSkipped", "1\n1 x3 4y\n1\n1 2 3\n", {1, 3, 4, M, M, M}, {1, 2, 3}},
        // Node i is line i + 2 and triangle i line N + 3 + i, wherever the
        // count lines stand.
        TParseCase{"CountsOffTheirLines", "0 0\n1\n5 6\n1\n1 2 3\n", {1, M, M, M, M, M}, {1, M, M}},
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

// Every refusal logs one line: the file name, then the reader's message. Only the input is left in
// the folder.
TEST_P(MeshErrors, NamesFileAndLineAndLeavesNoMatFile) {
  const TErrorCase& c = GetParam();
  Convert("bad.mesh", c.Content);
  ASSERT_EQ(Window.Log.size(), 1u);
  const std::string& line = Window.Log[0];
  // Where is empty when no line can be named, so the reason then follows the path directly.
  const std::string start = "bad.mesh: not converted (cannot read mesh file " + Dir.File("bad.mesh") + ": " + c.Where;
  EXPECT_TRUE(line.starts_with(start)) << line;
  EXPECT_NE(line.find(c.Reason), std::string::npos) << line;
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.mesh");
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
                   "the triangle count (an empty line)"},
        TErrorCase{"TabAfterTheLastValue", "1\n0 0\t\n1\n1 2 3\n", "line 2: ", "value 3 (empty: "},
        TErrorCase{"ValueTooLong", "1\n" + std::string(TMeshFile::kLongestValue + 1, '1') + " 0\n1\n1 2 3\n",
                   "line 2: ", "value 1 '" + std::string(100, '1') + "...' has more than 1,048,576 characters"},
        TErrorCase{"CountTooLong", std::string(TMeshFile::kLongestValue + 1, '0') + "\n0 0\n1\n1 2 3\n",
                   "line 1: ", "the node count '" + std::string(100, '0') + "...' has more than 1,048,576"},
        // A file that once cost hundreds of bytes of memory per byte.
        TErrorCase{"LongLineOfBlanks", "1\n" + std::string(1 << 20, ' ') + "\n1\n1 2 3\n", "line 2: ",
                   "value 1 (empty: two blanks"},
        TErrorCase{"OnlyLineFeeds", std::string(1 << 20, '\n'), "line 1: ", "the node count (an empty line)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- size: no fixed limits -------------------------------------------------

TEST_F(TMeshFixture, LargeMeshIsWrittenInPiecesWithAllLines) {
  // More nodes and triangles than one 3,000,000-byte buffer holds, and more
  // than 1,000,000 lines in all.
  const int nodes = 70000, triangles = 1000000;
  // Node i holds i first and 5 last. At 48 bytes a node, 70,000 nodes exceed the 3,000,000-byte
  // buffer, whose pieces of 62,500 nodes split at index 62,500.
  std::string text = std::to_string(nodes) + "\n";
  for (int i = 0; i < nodes; ++i) text += std::to_string(i) + " 1 2 3 4 5\n";
  text += std::to_string(triangles) + "\n";
  // Triangles take 24 bytes each, so pieces of 125,000 split at 125,000 and 250,000. The 1,070,002
  // lines in all pass 1,000,000.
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
    // Triangle values go through single precision, and every index checked is below 2^24, so it
    // stays exact.
    EXPECT_EQ(vars[1].Values[3 * i], double(float(i))) << i;
    EXPECT_EQ(vars[1].Values[3 * i + 2], 7) << i;
  }
}

// --- output bound: at most four times the file and 1 MiB -------------------

struct TBoundCase {
  const char* Name;
  std::string Content;
  std::string Reason;
};

// Joins count copies of line, each ended by a line feed.
std::string Lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

class MeshOutputBound : public TMeshFixture, public ::testing::WithParamInterface<TBoundCase> {};

// The blank triangle lines of LinesOfBlanks would be refused as empty values. Expecting the bound
// message instead shows that the bound is checked before those lines are parsed.
TEST_P(MeshOutputBound, RefusedBeforeAnythingIsWritten) {
  const TBoundCase& c = GetParam();
  // An output that fails at its first write: the refusal, not this failure,
  // shows that nothing was written.
  TMatWriter failing(std::make_unique<test::TFailingOutput>(test::TFailingOutput::TFault::Write));
  TWindowCommands commands{Window, failing};
  WriteText(Dir.File("big.mesh"), c.Content);
  Window.PrivateAnswers.push_back(Dir.File("big.mesh"));
  commands.ConvertMesh();
  // The bound is reported as 'cannot convert', where a parse error reads 'cannot read'.
  EXPECT_EQ(Window.Log, std::vector<std::string>{"big.mesh: not converted (cannot convert mesh file " +
                                                 Dir.File("big.mesh") + ": " + c.Reason + ")"});
  EXPECT_EQ(test::ListFolder(Dir.Path()), "big.mesh");
}

// The bound is four times the file's bytes plus 1,048,576, and each element costs 64 bytes plus 48
// per node or 24 per triangle. 30,000 nodes of "0" make a 60,006-byte file, allowing 1,288,600
// bytes, but NodesPts needs 30,000 × 48 + 64 = 1,440,064. Together, the 128-byte header, two
// 64-byte element headers, 960,000 and 480,000 give 1,440,256.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshOutputBound,
    ::testing::Values(
        // Every value a node line lacks is filled in: 2 bytes ask for 48.
        TBoundCase{"LinesOfZeros", "30000\n" + Lines("0", 30000),
                   "its node count of 30,000 asks for 1,440,064 bytes of NodesPts, more than four times the "
                   "file's 60,006 bytes and 1 MiB"},
        TBoundCase{"LinesOfBlanks", "0\n70000\n" + Lines(" ", 70000),
                   "its triangle count of 70,000 asks for 1,680,064 bytes of triangle, more than four times the "
                   "file's 140,008 bytes and 1 MiB"},
        TBoundCase{"BothTogether", "20000\n" + Lines("0", 20000) + "20000\n" + Lines(" ", 20000),
                   "its node count of 20,000 and triangle count of 20,000 ask for a MAT-file of 1,440,256 bytes, "
                   "more than four times the file's 80,012 bytes and 1 MiB"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TMeshFixture, ShortestFullLinesStayWithinTheBound) {
  // Six one-digit values in 12 bytes give 48: four times, so a file of them
  // is converted however many there are.
  const int nodes = 40000, triangles = 40000;
  // The file is 480,000 + 240,000 + 12 = 720,012 bytes. Its MAT-file, 128 + 2 × 64 + 1,920,000 +
  // 960,000 = 3,008,256 bytes, is well over 1 MiB but within 4 × 720,012 + 1 MiB = 3,928,624.
  Convert("full.mesh", std::to_string(nodes) + "\n" + Lines("0 1 2 3 4 5", nodes) + std::to_string(triangles) +
                           "\n" + Lines("1 2 3", triangles));
  EXPECT_EQ(Window.Log, (std::vector<std::string>{"<<<<<<mesh saved >>>>>>",
                                                  "full.mesh: wrote " + Dir.File("full_mesh.mat")}));
  EXPECT_LE(std::filesystem::file_size(Dir.File("full_mesh.mat")),
            4 * std::filesystem::file_size(Dir.File("full.mesh")) + (1 << 20));
}

// --- the reader's own operations -------------------------------------------

TEST(MeshReader, EachRunIsReadOnItsOwn) {
  TTempDir dir;
  WriteText(dir.File("m.mesh"), kSixLines);
  const TMeshFile mesh(dir.File("m.mesh"));
  EXPECT_EQ(mesh.NodeCount(), 3);
  EXPECT_EQ(mesh.TriangleCount(), 1);
  std::vector<TMeshFile::TTriangleCorners> triangles;
  mesh.ReadTriangles([&](const TMeshFile::TTriangleCorners& t) { triangles.push_back(t); });
  EXPECT_EQ(triangles, (std::vector<TMeshFile::TTriangleCorners>{{1, 2, 3}}));
  std::vector<TMeshFile::TNodeValues> nodes;
  mesh.ReadNodes([&](const TMeshFile::TNodeValues& n) { nodes.push_back(n); });
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[2], (TMeshFile::TNodeValues{0, 1, 0, 0, 0, 1}));
}

TEST(MeshReader, MissingFileRaisesTheIoError) {
  TTempDir dir;
  // A file that cannot be opened raises TIoError, not the TRefusedError of refused content.
  EXPECT_THROW(TMeshFile{dir.File("gone.mesh")}, TIoError);
}

TEST_F(TMeshFixture, NumbersInExponentFormKeepTheirExponent) {
  // 2e5 and -250 are exact in a float, but 1.5e-3 is not, so it is compared as double(1.5e-3f).
  Convert("e.mesh", "1\n2e5 1.5E-3 -2.5e+2\n1\n1 2 3\n");
  const auto vars = ReadMatFile(Dir.File("e_mesh.mat"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].Values[0], 200000);
  EXPECT_EQ(vars[0].Values[1], double(1.5e-3f));
  EXPECT_EQ(vars[0].Values[2], -250);
}

}  // namespace
}  // namespace quorvel
