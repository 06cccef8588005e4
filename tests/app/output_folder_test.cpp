// The output folder of the command line (-o DIR), run in-process: where each
// writing command puts its outputs, the folders it refuses before reading any
// file, the outputs one run must not write (twice, or over an input), the
// outputs of an earlier run in that folder, and the run identifier every
// MAT-file of a run carries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/core/commands.h"
#include "fiff/tag_kinds.h"
#include "platform/clock.h"
#include "platform/output_file.h"
#include "support/fiff_builder.h"
#include "support/mat_reader.h"
#include "support/run_cli.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using test::ListFolder;
using test::RunQuorvel;
using test::TRun;

namespace fs = std::filesystem;

const std::string kMesh = "2\n1 2 3\n4 5 6\n1\n1 2 2\n";

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The inputs in src/, the outputs to go into out/.
struct TFolders {
  test::TTempDir Temp;
  std::string Src = Temp.File("src");
  std::string Out = Temp.File("out");
  TFolders() {
    fs::create_directory(Src);
    fs::create_directory(Out);
  }
  std::string In(const std::string& name) const { return Src + "/" + name; }
  std::string At(const std::string& name) const { return Out + "/" + name; }
};

void WriteText(const std::string& path, const std::string& text) { WriteWholeFile(path, text.data(), text.size()); }

// Two 1 x 2 MRI slices.
void WriteSlices(const std::string& path) {
  test::TFiffBuilder()
      .Int(kind::MriWidth, 2)
      .Tag(kind::MriPixelData, 1, {1, 2})
      .Tag(kind::MriPixelData, 1, {3, 4})
      .WriteTo(path);
}

TEST(OutputFolderTest, EachWritingCommandPutsItsOutputsIntoTheFolderAndNothingBesideTheInputs) {
  struct Case {
    std::vector<std::string> Command;  // before "-o DIR" and the inputs
    std::vector<std::string> Inputs;   // made in src/
    std::string Written;               // in out/
  };
  const std::vector<Case> cases = {
      {{"convert"}, {"run1.fif", "sub1.bdip", "head.mesh"}, "head_mesh.mat run1.mat sub1.mat"},
      {{"convert", "--from-disk", "--max-size", "20"}, {"run1.fif"}, "run1.mat"},
      {{"mesh"}, {"head.mesh"}, "head_mesh.mat"},
      {{"images"}, {"t1.fif"}, "image001.bmp image002.bmp"},
  };
  for (const Case& c : cases) {
    const TFolders dir;
    std::vector<std::string> args = c.Command;
    args.insert(args.end(), {"-v", "-o", dir.Out});
    for (const std::string& name : c.Inputs) {
      if (name == "run1.fif") test::WriteSmallRecording(dir.In(name));
      if (name == "sub1.bdip") WriteText(dir.In(name), std::string(196, '\0'));
      if (name == "head.mesh") WriteText(dir.In(name), kMesh);
      if (name == "t1.fif") WriteSlices(dir.In(name));
      args.push_back(dir.In(name));
    }
    const std::string inputs = ListFolder(dir.Src);
    const TRun run = RunQuorvel(args);
    std::string label;
    for (const std::string& word : c.Command) label += word + " ";
    EXPECT_EQ(run.Status, 0) << label << "\n" << run.Err;
    EXPECT_EQ(ListFolder(dir.Out), c.Written) << label;
    EXPECT_EQ(ListFolder(dir.Src), inputs) << label;
    for (const auto& entry : fs::directory_iterator(dir.Out)) {
      EXPECT_NE(run.Err.find(": wrote " + entry.path().string() + "\n"), std::string::npos) << label << run.Err;
      if (entry.path().extension() == ".mat") {
        EXPECT_FALSE(test::ReadMatFile(entry.path()).empty()) << entry.path();
      }
    }
  }
}

TEST(OutputFolderTest, AFolderThatCannotBeWrittenIntoIsRefusedBeforeAnyFileIsRead) {
  const TFolders dir;
  test::WriteSmallRecording(dir.In("run1.fif"));
  WriteText(dir.In("head.mesh"), kMesh);
  WriteText(dir.At("a-file"), "not a folder");
  struct Case {
    std::string Folder;
    std::string Reason;
  };
  const std::vector<Case> cases = {{dir.At("missing"), "no such folder"}, {dir.At("a-file"), "not a folder"}};
  for (const Case& c : cases) {
    for (const std::string command : {"convert", "mesh", "images"}) {
      const TRun run = RunQuorvel({command, "-o", c.Folder, dir.In("run1.fif"), dir.In("head.mesh")});
      EXPECT_EQ(run.Status, 2) << command << " " << c.Reason;
      EXPECT_TRUE(run.Err.starts_with("quorvel: cannot write into " + c.Folder + ": " + c.Reason + "\n")) << run.Err;
      EXPECT_EQ(run.Out, "") << "no file read: " << command;
    }
  }
  EXPECT_EQ(ListFolder(dir.Src), "head.mesh run1.fif");
  EXPECT_EQ(ListFolder(dir.Out), "a-file");
}

TEST(OutputFolderTest, OfTwoRecordingsOfOneNameTheSecondIsRefusedNamingTheFirst) {
  const TFolders dir;
  fs::create_directories(dir.In("a"));
  fs::create_directories(dir.In("b"));
  test::WriteSmallRecording(dir.In("a/rest.fif"));
  test::WriteSmallRecording(dir.In("b/rest.fif"));
  WriteText(dir.In("b/head.mesh"), kMesh);
  const TRun run =
      RunQuorvel({"convert", "-o", dir.Out, dir.In("a/rest.fif"), dir.In("b/rest.fif"), dir.In("b/head.mesh")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "quorvel: " + dir.In("b/rest.fif") + ": not converted (its output " + dir.At("rest.mat") +
                         " is already written from " + dir.In("a/rest.fif") + " in this run)\n");
  EXPECT_EQ(ListFolder(dir.Out), "head_mesh.mat rest.mat");
}

// An input that lies in the output folder under an output's name stays as it
// is, whether it is handled before or after the input whose output it would be.
TEST(OutputFolderTest, NoOutputReplacesAnInputOfTheRun) {
  const TFolders dir;
  test::WriteSmallRecording(dir.In("rest.fif"));
  test::WriteSmallRecording(dir.At("rest.mat"));  // a FIFF file, whatever its name
  const std::string kept = FileText(dir.At("rest.mat"));
  const std::string replaces_input = "quorvel: " + dir.In("rest.fif") + ": not converted (its output " +
                                     dir.At("rest.mat") + " would replace " + dir.At("rest.mat") +
                                     ", an input of this run)\n";
  const std::string replaces_itself = "quorvel: " + dir.At("rest.mat") + ": not converted (its output " +
                                      dir.At("rest.mat") + " would replace the file itself)\n";
  const TRun before = RunQuorvel({"convert", "-o", dir.Out, dir.In("rest.fif"), dir.At("rest.mat")});
  EXPECT_EQ(before.Status, 1);
  EXPECT_EQ(before.Err, replaces_input + replaces_itself);
  const TRun after = RunQuorvel({"convert", "-o", dir.Out, dir.At("rest.mat"), dir.In("rest.fif")});
  EXPECT_EQ(after.Status, 1);
  EXPECT_EQ(after.Err, replaces_itself + replaces_input);
  EXPECT_EQ(FileText(dir.At("rest.mat")), kept);
  EXPECT_EQ(ListFolder(dir.Out), "rest.mat");
}

// The outputs of an earlier run are looked for where the outputs went, and a
// name there that is the output of another input of the source folder is
// that input's, not an earlier run's.
TEST(OutputFolderTest, OutputsOfAnEarlierRunInTheFolderAreNamedAndGiveOne) {
  const TFolders dir;
  test::WriteSmallRecording(dir.In("rec.fif"));
  test::WriteSmallRecording(dir.In("rec_02.fif"));
  WriteText(dir.In("rec_03.mat"), "old, beside the input");
  WriteText(dir.At("rec_01.mat"), "old");
  WriteText(dir.At("rec_02.mat"), "the output of rec_02.fif");
  const TRun run = RunQuorvel({"convert", "-o", dir.Out, dir.In("rec.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "quorvel: warning: " + dir.At("rec_01.mat") + " is from an earlier conversion of " +
                         dir.In("rec.fif") + " (this one did not write it)\n");
  EXPECT_EQ(ListFolder(dir.Out), "rec.mat rec_01.mat rec_02.mat");
}

// The run identifier at the end of a MAT-file's header text.
std::string RunIdentifierOf(const std::string& path) {
  const std::string header = FileText(path).substr(0, 116);
  std::smatch match;
  if (!std::regex_search(header, match, std::regex(", run (\\S+) *$"))) return "none in: " + header;
  return match[1];
}

TEST(OutputFolderTest, EveryMatFileOfOneRunCarriesTheSameRunIdentifierAndAnotherRunAnother) {
  const TFolders dir;
  test::WriteSmallRecording(dir.In("run1.fif"));
  WriteText(dir.In("sub1.bdip"), std::string(196, '\0'));
  WriteText(dir.In("head.mesh"), kMesh);
  const std::vector<std::string> outputs = {dir.At("run1.mat"), dir.At("sub1.mat"), dir.At("head_mesh.mat")};
  std::vector<std::string> runs;
  for (int run = 0; run < 2; ++run) {
    const TRun converted =
        RunQuorvel({"convert", "-o", dir.Out, dir.In("run1.fif"), dir.In("sub1.bdip"), dir.In("head.mesh")});
    ASSERT_EQ(converted.Status, 0) << converted.Err;
    runs.push_back(RunIdentifierOf(outputs[0]));
    for (const std::string& output : outputs) EXPECT_EQ(RunIdentifierOf(output), runs.back()) << output;
  }
  // The time, this process, and random bytes that tell apart two runs of one
  // process in one second.
  const std::regex form("\\d{8}T\\d{6}-" + std::to_string(getpid()) + "-[0-9a-f]{8}");
  for (const std::string& run : runs) EXPECT_TRUE(std::regex_match(run, form)) << run;
  EXPECT_NE(runs[0], runs[1]);
}

// The writer's clock dates the header and names the run: a clock handed in
// decides both.
TEST(OutputFolderTest, TheWritersClockDatesTheHeaderAndTheRun) {
  const TFolders dir;
  test::WriteSmallRecording(dir.In("run1.fif"));
  const TFixedClock clock(1704447015);  // 2024-01-05 09:30:15 UTC
  test::TScriptedWindow window;
  TWindowOutput output(window);
  TMatWriter writer;
  writer.SetClock(clock);
  ASSERT_TRUE(TFileCommands(output, writer).Convert(dir.In("run1.fif")).Done);
  const std::time_t moment = clock.Now();
  std::tm local{};
  localtime_r(&moment, &local);
  char date[64];
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &local);
  const std::string header = FileText(dir.In("run1.mat")).substr(0, 116);
  EXPECT_TRUE(header.starts_with(std::string("MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: ") + date)) << header;
  EXPECT_TRUE(RunIdentifierOf(dir.In("run1.mat")).starts_with("20240105T093015-" + std::to_string(getpid()) + "-"))
      << header;
}

}  // namespace
}  // namespace quorvel
