#include "app/core/form1_rules.h"
#include "app/core/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fiff_builder.h"
#include "support/mat_reader.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace quorvel::test;

using test::RunQuorvel;
using test::TRun;

std::vector<std::string> LastLines(const std::string& text, size_t n) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - static_cast<long>(n));
  return lines;
}

TEST(CommandLineTest, UsageErrorsExitTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {{}, "no command"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"convert"}, "at least one file"},
      {{"convert", "--verbose", "a.fif"}, "unknown option --verbose"},
      {{"convert", "--max-size", "250", "a.fif"}, "not \"250\""},
      {{"convert", "--max-size=0300", "a.fif"}, "not \"0300\""},
      {{"convert", "a.fif", "--max-size"}, "not \"\""},
  };
  for (const Case& c : cases) {
    const TRun run = RunQuorvel(c.Args);
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "") << c.Says;
  }
}

TEST(CommandLineTest, HelpAndVersion) {
  const TRun help = RunQuorvel({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("quorvel convert [--from-disk] [--max-size MB] FILE..."), std::string::npos) << help.Out;
  const TRun version = RunQuorvel({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, std::string(kForm1Caption) + "\n");
}

TEST(CommandLineTest, ConvertWritesTheLogAndTheMatFile) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  const TRun run = RunQuorvel({"convert", "--max-size=20", temp.File("run1.fif")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(LastLines(run.Out, 3), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "run1.fif"}));
  const std::vector<TMatVar> vars = ReadMatFile(temp.File("run1.mat"));
  EXPECT_EQ(VarNames(vars).find("raw_data") != std::string::npos, true) << VarNames(vars);
}

TEST(CommandLineTest, FilesThatCannotBeUsedAreNamedAndGiveOne) {
  TTempDir temp;
  WriteSmallRecording(temp.File("a.fif"));
  WriteNotFiff(temp.File("b.fif"));
  WriteSmallRecording(temp.File("c.fif"));
  std::filesystem::create_directory(temp.File("folder.fif"));
  const TRun run = RunQuorvel({"convert", temp.File("a.fif"), temp.File("missing.fif"), temp.File("b.fif"),
                        temp.File("folder.fif"), "--", temp.File("c.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(LastLines(run.Out, 4), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "a.fif", "c.fif"}));
  EXPECT_NE(run.Err.find(temp.File("missing.fif") + ": not converted (no such file)"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(temp.File("folder.fif") + ": not converted (is a folder)"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(temp.File("b.fif") + ": not converted (not a FIFF file: it does not begin with"),
            std::string::npos)
      << run.Err;
  EXPECT_TRUE(std::filesystem::exists(temp.File("c.mat")));
}

TEST(CommandLineTest, ConvertFromDiskWritesNumberedFilesAndItsLine) {
  TTempDir temp;
  WriteSmallRecording(temp.File("big.fif"));
  // Stretched with a sparse no-operation tag to the size read from disk.
  {
    std::vector<uint8_t> nop;
    // After the 328 bytes of the recording, to the end of the file.
    for (int32_t v : {108, 0, 300000000 - 328 - 16, 0}) test::TFiffBuilder::PutBE32(nop, static_cast<uint32_t>(v));
    std::ofstream(temp.File("big.fif"), std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(nop.data()), 16);
    std::filesystem::resize_file(temp.File("big.fif"), 300000000);
  }
  WriteSmallRecording(temp.File("small.fif"));
  const TRun run = RunQuorvel({"convert", "--from-disk", temp.File("big.fif"), temp.File("small.fif")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(">>>>The fiff with 300000000 bytes was Converted!<<<<<\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(temp.File("small.fif") + " (0.3kB) is loaded."), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("<<<<<< converted fiff"), std::string::npos) << run.Out;
  EXPECT_EQ(ListFolder(temp.Path()), "big.fif big_01.mat small.fif small.mat");
}

TEST(CommandLineTest, NoUsableFileConvertsNothing) {
  TTempDir temp;
  const TRun run = RunQuorvel({"convert", temp.File("missing.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
}

// A batch goes on past a file that fails: the others are converted, the
// failure is reported and the status says so.
TEST(CommandLineTest, AnErrorOnOneFileDoesNotStopTheOthers) {
  TTempDir temp;
  WriteSmallRecording(temp.File("a.fif"));
  WriteUnconvertibleRecording(temp.File("b.fif"));
  WriteSmallRecording(temp.File("c.fif"));
  const TRun run = RunQuorvel({"convert", temp.File("a.fif"), temp.File("b.fif"), temp.File("c.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("quorvel: cannot convert " + temp.File("b.fif")), std::string::npos) << run.Err;
  EXPECT_EQ(LastLines(run.Out, 4), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "a.fif", "c.fif"}));
  EXPECT_EQ(ListFolder(temp.Path()), "a.fif a.mat b.fif c.fif c.mat");
}

TEST(CommandLineTest, ProgressGoesToATerminalOnlyAsOneUpdatingLine) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  const TRun quiet = RunQuorvel({"convert", temp.File("run1.fif")}, false);
  EXPECT_EQ(quiet.Err, "");
  std::filesystem::remove(temp.File("run1.mat"));
  const TRun shown = RunQuorvel({"convert", temp.File("run1.fif")}, true);
  EXPECT_EQ(shown.Status, 0);
  EXPECT_NE(shown.Err.find("\rsaving..."), std::string::npos) << shown.Err;
  EXPECT_EQ(shown.Err.find('\n'), std::string::npos) << "the progress line is overwritten, never ended";
  EXPECT_EQ(shown.Out, quiet.Out);
}

}  // namespace
}  // namespace quorvel
