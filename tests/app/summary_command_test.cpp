// The summary on the command line and in the log before a conversion.
#include <gtest/gtest.h>

#include <sstream>

#include "app/core/cli.h"
#include "app/core/commands.h"
#include "fiff/tag_kinds.h"
#include "support/fiff_builder.h"
#include "support/scripted_window.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TFiffBuilder;
using test::TScriptedWindow;
using test::TTempDir;

using test::RunQuorvel;
using test::TRun;

// The lines the window's log shows for the file.
std::string LogText(const std::string& path) {
  // Builds the expected text from a Summarize with its own window; the check on Done makes sure a
  // summary was produced at all.
  TScriptedWindow window;
  TMatWriter writer;
  TWindowOutput output(window);
  EXPECT_TRUE(TFileCommands(output, writer).Summarize(path).Done);
  std::string text;
  for (const std::string& line : window.Log) text += line + "\n";
  return text;
}

class SummaryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a.fif holds a measurement date, a first name, one channel and a short data buffer.
    TFiffBuilder().MeasDate(0).Text(kind::FirstName, "Ann").NChan(1).ShortBuffer({1}).WriteTo(
        Dir.File("a.fif"));
    // b.fif holds only a BEM surface id tag, which the summary shows as a BEM model.
    TFiffBuilder().Int(kind::BemSurfId, 1).WriteTo(Dir.File("b.fif"));
    // Built with false, this file is rejected as not beginning with a FIFF file identifier.
    TFiffBuilder(false).MeasDate(0).WriteTo(Dir.File("plain.dat"));
  }
  TTempDir Dir;
};

TEST_F(SummaryCommandTest, PrintsTheLinesTheLogShows) {
  const TRun run = RunQuorvel({"summary", Dir.File("a.fif"), Dir.File("b.fif")});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  // Standard output is each file's log text, in argument order.
  EXPECT_EQ(run.Out, LogText(Dir.File("a.fif")) + LogText(Dir.File("b.fif")));
  EXPECT_EQ(LogText(Dir.File("b.fif")),
            Dir.File("b.fif") + " (0.1kB) is loaded.\n\n****** BEM model ******\nbrain\n");
}

TEST_F(SummaryCommandTest, UnusableFilesAreNamedAndTheOthersStillShown) {
  // A missing file, a non-FIFF file and a folder are each named on standard error in order; b.fif
  // is still summarized, and the failures make the status 1.
  const TRun run = RunQuorvel({"summary", Dir.File("missing.fif"), Dir.File("plain.dat"), Dir.Path(), Dir.File("b.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, LogText(Dir.File("b.fif")));
  EXPECT_EQ(run.Err, "quorvel: " + Dir.File("missing.fif") + ": no summary (no such file)\n" + "quorvel: " +
                         Dir.File("plain.dat") +
                         ": no summary (not a FIFF file: it does not begin with a FIFF file identifier)\n" +
                         "quorvel: " + Dir.Path() + ": no summary (is a folder)\n");
}

// A summary with no file exits with status 2.
TEST_F(SummaryCommandTest, NoFileIsAUsageError) { EXPECT_EQ(RunQuorvel({"summary"}).Status, 2); }

TEST_F(SummaryCommandTest, ConvertShowsTheSummaryBeforeEachConversion) {
  TScriptedWindow window;
  TMatWriter form2;
  TWindowCommands commands(window, form2);
  // One dialog answer holding two names, with b.fif first.
  window.DialogAnswers.push_back({Dir.File("b.fif"), Dir.File("a.fif")});
  commands.Convert();
  // The log is cleared for each file's summary: the last one stays, and the
  // line of the file before it that held nothing to convert is written again.
  std::string text;
  for (const std::string& line : window.Log) text += line + "\n";
  // Only a.fif's summary survives, followed by b.fif's line, a.fif's written line and the closing
  // list of converted files.
  EXPECT_EQ(text, LogText(Dir.File("a.fif")) +
                      "b.fif: not converted (nothing to convert: it holds no recording, average, BEM model or MRI "
                      "slice)\na.fif: wrote " + Dir.File("a.mat") + "\n\n<<<<<< converted fiff >>>>>>\na.fif\n  " +
                      Dir.File("a.mat") + "\n");
}

}  // namespace
}  // namespace quorvel
