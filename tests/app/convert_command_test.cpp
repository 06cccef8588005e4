// The convert command through scripted window services: handling by
// extension, rejected entries, the closing list and the dialog state left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/commands.h"
#include "fiff/fiff.h"
#include "platform/output_file.h"
#include "platform/error.h"
#include "support/failing_output.h"
#include "support/fiff_builder.h"
#include "support/mat_reader.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TFiffBuilder;
using test::TScriptedWindow;
using test::TTempDir;

using TFilter = std::vector<std::pair<std::string, std::string>>;
const char* const kClosing = "<<<<<< converted fiff >>>>>>";

struct TConvertFixture : ::testing::Test {
  TTempDir Dir;
  TScriptedWindow Window;
  TMatWriter Form2;
  TWindowCommands Commands{Window, Form2};

  std::string Fiff(const std::string& name, int channels = 2) {
    TFiffBuilder b;
    b.NChan(channels).SFreq(1000.0f).ShortBuffer(std::vector<int16_t>(channels * 4, 7));
    b.WriteTo(Dir.File(name));
    return Dir.File(name);
  }
  std::string Text(const std::string& name, const std::string& text) {
    WriteWholeFile(Dir.File(name), text.data(), text.size());
    return Dir.File(name);
  }
  std::string Bytes(const std::string& name, size_t n) {
    return Text(name, std::string(n, '\0'));
  }
  // The log from the closing empty line on.
  std::vector<std::string> ClosingLines() const {
    for (size_t i = Window.Log.size(); i-- > 0;) {
      if (Window.Log[i] == kClosing && i > 0) {
        return std::vector<std::string>(Window.Log.begin() + static_cast<long>(i) - 1, Window.Log.end());
      }
    }
    return {};
  }
  void Run(const std::vector<std::string>& files) {
    Window.DialogAnswers.push_back(files);
    Commands.Convert();
  }
};

// A file that cannot be used is named with its reason; the next summary
// clears the log, and the line is written again after it.
TEST_F(TConvertFixture, NonFiffEntryInTheMiddleIsNamedWithItsReasonAndLeftOutOfTheClosingList) {
  const std::string a = Fiff("a.fif"), b = Text("b.fif", "not a FIFF file at all"), c = Fiff("c.fif");
  Run({a, b, c});
  const std::string refusal = "b.fif: not converted (not a FIFF file: it does not begin with a FIFF file identifier)";
  EXPECT_EQ(ClosingLines(), (std::vector<std::string>{"", kClosing, "a.fif", "c.fif"}));
  ASSERT_GE(Window.Log.size(), 5u);
  EXPECT_EQ(Window.Log[Window.Log.size() - 5], refusal);
  EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), refusal), 1);
  EXPECT_EQ(Window.Dialog.Files, (std::vector<std::string>{a, "", c}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "a.fif a.mat b.fif c.fif c.mat");
}

TEST_F(TConvertFixture, OutputsOfAnEarlierRunAreNamedInAWarningAndLeftAlone) {
  const std::string a = Fiff("a.fif"), b = Fiff("b.fif");
  Text("a_01.mat", "old");
  Text("a_02.mat", "old");
  Run({a, b});
  const std::string warning = "warning: a_01.mat, a_02.mat are from an earlier conversion of a.fif (this one did not "
                              "write them)";
  ASSERT_GE(Window.Log.size(), 5u);
  EXPECT_EQ(Window.Log[Window.Log.size() - 5], warning);
  EXPECT_EQ(ClosingLines(), (std::vector<std::string>{"", kClosing, "a.fif", "b.fif"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "a.fif a.mat a_01.mat a_02.mat b.fif b.mat");
  EXPECT_EQ(std::filesystem::file_size(Dir.File("a_01.mat")), 3u);
}

TEST_F(TConvertFixture, EachSummaryReplacesTheLogSoOnlyTheLastRemains) {
  const std::string first = Fiff("first.fif", 2), second = Fiff("second.fif", 3);
  Run({first, second});
  EXPECT_EQ(Window.Log, (std::vector<std::string>{second + " (0.1kB) is loaded.", "", "****** raw data ******",
                                                  "bandpass filter(0.000...0.000Hz)", "Total 0.0 sec", "", kClosing,
                                                  "first.fif", "second.fif"}));
}

TEST_F(TConvertFixture, DialogListOptionsAndStateLeft) {
  for (bool developer : {false, true}) {
    Window.Developer = developer;
    Run({Fiff("a.fif")});
    const TOpenDialogState& shown = Window.DialogsShown.back();
    TFilter filter = {{"FIFF files (*.fif)", "*.fif"}, {"bdip files (*.bdip)", "*.bdip"}};
    if (developer) filter.push_back({"BESA montage file (*.mtg)", "*.mtg"});
    EXPECT_EQ(shown.Filter, filter) << developer;
    EXPECT_EQ(shown.Options, TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist);
    EXPECT_EQ(Window.Dialog.Options, TOpenDialogState::ofFileMustExist);
    EXPECT_EQ(Window.Dialog.FileName, Dir.File("a.fif"));
  }
}

TEST_F(TConvertFixture, CancelLeavesAnEmptyFileNameAndNoLog) {
  Window.Dialog.FileName = "/earlier/choice.fif";
  Window.Log = {"kept"};
  Commands.Convert();
  EXPECT_EQ(Window.Log, std::vector<std::string>{"kept"});
  EXPECT_EQ(Window.Dialog.FileName, "");
  EXPECT_EQ(Window.Dialog.Options, TOpenDialogState::ofFileMustExist);
}

TEST_F(TConvertFixture, DipoleFilesConvertedOrDroppedByTheirCheck) {
  const std::string bad = Bytes("bad.bdip", 200), good = Bytes("good.bdip", 196);
  Run({bad, good});
  EXPECT_EQ(Window.Log, (std::vector<std::string>{
                            "bad.bdip: not converted (not a dipole file: its size of 200 bytes is not a multiple of 196)",
                            "<<<<<< saved >>>>>>", "", kClosing, "good.bdip"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.bdip good.bdip good.mat");
  EXPECT_EQ(test::ReadMatFile(Dir.File("good.mat"))[0].Dims, (std::vector<size_t>{13, 1}));
}

TEST_F(TConvertFixture, ExtensionsAreMatchedExactlyFromTheLastPoint) {
  // Capitals and a ".bdi" elsewhere in the path are tried as FIFF.
  const std::string upper = Bytes("upper.BDIP", 196), inner = Bytes("x.bdip.fif", 196);
  const std::string shortExt = Bytes("short.bdi", 196);
  Run({upper, inner, shortExt});
  EXPECT_EQ(ClosingLines(), (std::vector<std::string>{"", kClosing, "short.bdi"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "short.bdi short.mat upper.BDIP x.bdip.fif");
}

TEST_F(TConvertFixture, MontagePathShownInAMessageAndAlwaysListed) {
  // No developer mode needed to handle one.
  const std::string good = Text("eeg.mtg", "MTG_ montage"), bad = Text("other.mtg", "nothing");
  Run({good, bad});
  EXPECT_EQ(Window.Messages, std::vector<std::string>{good});
  EXPECT_EQ(Window.Log, (std::vector<std::string>{
                            "other.mtg: not recognised (not a montage file: it does not begin with \"MTG_\")", "",
                            kClosing, "eeg.mtg", "other.mtg"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "eeg.mtg other.mtg");
}

TEST_F(TConvertFixture, MeshEntryRunsTheMeshCommandWithItsOwnDialog) {
  const std::string listed = Text("listed.mesh", "0\n0\n");
  const std::string picked = Text("picked.mesh", "1\n1 2\n1\n1 1 1\n");
  Window.PrivateAnswers.push_back(picked);
  Run({listed});
  EXPECT_EQ(Window.PrivateDialogsShown.size(), 1u);
  EXPECT_EQ(Window.Log, (std::vector<std::string>{"<<<<<<mesh saved >>>>>>", "", kClosing, "listed.mesh"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "listed.mesh picked.mesh picked_mesh.mat");
}

TEST_F(TConvertFixture, ARefusedMeshIsNamedAndTheBatchGoesOn) {
  const std::string listed = Text("listed.mesh", "1\n1 2\n1\n1 1 1\n");
  const std::string bad = Text("bad.mesh", "1\n0  0\n1\n1 2 3\n");
  const std::string later = Bytes("later.bdip", 196);
  Window.PrivateAnswers.push_back(bad);
  Run({listed, later});
  const std::string refusal = "bad.mesh: not converted (cannot read mesh file " + bad +
                              ": line 2: value 2 (empty: two blanks in a row, or a blank at the start or end of the line) "
                              "is not a number)";
  EXPECT_EQ(Window.Log, (std::vector<std::string>{refusal, "<<<<<< saved >>>>>>", "", kClosing, "later.bdip"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.mesh later.bdip later.mat listed.mesh");
}

TEST_F(TConvertFixture, AnErrorLeavesTheCommandAtOnce) {
  const std::string first = Bytes("first.bdip", 196), later = Bytes("later.bdip", 196);
  TMatWriter failing(std::make_unique<test::TFailingOutput>(test::TFailingOutput::TFault::Write));
  TWindowCommands commands{Window, failing};
  Window.DialogAnswers.push_back({first, later});
  EXPECT_THROW(commands.Convert(), TIoError);
  EXPECT_TRUE(Window.Log.empty());
  EXPECT_EQ(test::ListFolder(Dir.Path()), "first.bdip later.bdip");
}

}  // namespace
}  // namespace quorvel
