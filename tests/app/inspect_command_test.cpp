// The inspect button (summary, tag listing, MAT-file inspector), the BMP
// button, and the tags, mat and images commands of the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/commands.h"
#include "fiff/tag_kinds.h"
#include "support/fiff_builder.h"
#include "support/run_cli.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace test;
using TLines = std::vector<std::string>;
using TFilter = std::vector<std::pair<std::string, std::string>>;

// Each pair is a caption and its patterns, with several patterns joined by semicolons.
const TFilter kInspectFilter = {{"FIFF files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}, {"bdip files (*.bdip)", "*.bdip"}};
// The filter the dialog is left with after a cancel or a MAT-file inspection.
const TFilter kAllFiles = {{"all files (*.*)", "*.*"}};
// Both option bits are OR'ed together, and the dialog must be shown with exactly this value.
const int kInspectOptions = TOpenDialogState::ofReadOnly | TOpenDialogState::ofFileMustExist;

// Two slices of 2 x 1 pixels.
void WriteSlices(const std::string& path) {
  TFiffBuilder().Int(kind::MriWidth, 2).Tag(kind::MriPixelData, 1, {1, 2}).Tag(kind::MriPixelData, 1, {3, 4}).WriteTo(path);
}

// The lines a running part gives for a file, as the log shows them.
template <typename Part>
TLines LinesOf(Part part) {
  // A fresh window, writer and output on every call keep the fixture's "before" line and earlier
  // presses out of the expected lines.
  TScriptedWindow window;
  TMatWriter form2;
  TWindowOutput output(window);
  TFileCommands files(output, form2);
  part(files);
  return window.Log;
}

// Takes a by value and appends b, giving the expected log of an appending command.
TLines Join(TLines a, const TLines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ends every line with a newline, the way the command line prints lines, so standard output can be
// compared with log lines.
std::string Text(const TLines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class InspectCommandTest : public ::testing::Test {
 protected:
  // Creates one file of each kind the tests pick, then seeds the log with "before" so a test can
  // tell an appended result from one that replaced the log.
  void SetUp() override {
    WriteSmallRecording(Dir.File("run1.fif"));
    WriteNotFiff(Dir.File("plain.fif"));
    // 196 zero bytes, which the dipole listing turns into a single line (checked in
    // NotFiffAndDipoleFiles).
    std::ofstream(Dir.File("fit.bdip"), std::ios::binary) << std::string(196, '\0');
    TMatWriter writer;
    // Commit writes the file from a scope given no variables.
    TMatFileScope(writer, Dir.File("empty.mat")).Commit();
    Window.Log = {"before"};
  }

  // A press on the inspect button that picks path (an empty path cancels).
  void Press(bool right, bool shift, const std::string& path) {
    // Each press queues one dialog answer; an empty list is how the scripted dialog cancels.
    Window.DialogAnswers.push_back(path.empty() ? TLines{} : TLines{path});
    Commands.Inspect(right, shift);
  }

  // Summary and TagList give the expected lines through a separate TFileCommands.
  TLines Summary() { return LinesOf([&](TFileCommands& f) { f.Summarize(Dir.File("run1.fif")); }); }
  TLines TagList() { return LinesOf([&](TFileCommands& f) { f.ListTags(Dir.File("run1.fif")); }); }

  TTempDir Dir;
  TScriptedWindow Window;
  TMatWriter Form2;
  TWindowCommands Commands{Window, Form2};
};

TEST_F(InspectCommandTest, WithoutDeveloperModeEveryPressShowsTheSummary) {
  // Every combination must end in the summary, and the summary replaces the log, so "before" is
  // gone after each press.
  for (const auto& [right, shift] : {std::pair{false, false}, {true, false}, {true, true}}) {
    Press(right, shift, Dir.File("run1.fif"));
    EXPECT_EQ(Window.Log, Summary()) << right << shift;
    ASSERT_FALSE(Window.DialogsShown.empty());
    EXPECT_EQ(Window.DialogsShown.back().Filter, kInspectFilter);
    EXPECT_EQ(Window.DialogsShown.back().Options, kInspectOptions);
  }
  // After a successful choice the dialog keeps its list and the chosen name.
  EXPECT_EQ(Window.Dialog.Filter, kInspectFilter);
  // FileName stays set after the dialog closes; SaveImages relies on it.
  EXPECT_EQ(Window.Dialog.FileName, Dir.File("run1.fif"));
}

TEST_F(InspectCommandTest, DeveloperRightPressAppendsTheTagListing) {
  Window.Developer = true;
  Press(true, false, Dir.File("run1.fif"));
  EXPECT_EQ(Window.Log, Join({"before"}, TagList()));
  // Checking a fixed prefix of the first listed line makes the test fail if both the log and
  // TagList are empty apart from "before".
  EXPECT_EQ(Window.Log.at(1).substr(0, 20), "&00000000:100 31 20 ");
  // A left press in developer mode is the summary, which replaces the log.
  Press(false, true, Dir.File("run1.fif"));
  EXPECT_EQ(Window.Log, Summary());
}

TEST_F(InspectCommandTest, NotFiffAndDipoleFilesWhateverTheButton) {
  Window.Developer = true;
  Press(true, false, Dir.File("plain.fif"));
  // A right press appends, so the message follows "before".
  EXPECT_EQ(Window.Log, (TLines{"before", "This is not FIFF file"}));
  Press(true, false, Dir.File("fit.bdip"));
  // The expected dipole line comes from a separate run and must follow the earlier lines.
  const TLines dipoles = LinesOf([&](TFileCommands& f) { f.ListDipoles(Dir.File("fit.bdip")); });
  ASSERT_EQ(dipoles.size(), 1u);
  EXPECT_EQ(Window.Log, Join({"before", "This is not FIFF file"}, dipoles));
}

TEST_F(InspectCommandTest, CancelLeavesTheLogAndOffersAllFiles) {
  Press(false, false, "");
  EXPECT_EQ(Window.Log, TLines{"before"});
  // A cancel resets the filter to all files but keeps the options.
  EXPECT_EQ(Window.Dialog.Filter, kAllFiles);
  EXPECT_EQ(Window.Dialog.Options, kInspectOptions);
}

TEST_F(InspectCommandTest, DeveloperShiftRightInspectsAMatFileWithTheOptionsLeftAsTheyWere) {
  Window.Developer = true;
  // Preset options that the MAT-file dialog must use unchanged, instead of the inspect options.
  Window.Dialog.Options = TOpenDialogState::ofAllowMultiSelect;
  Press(true, true, Dir.File("empty.mat"));
  EXPECT_EQ(Window.Log, (TLines{"before", "This is Mat-file"}));
  ASSERT_EQ(Window.DialogsShown.size(), 1u);
  EXPECT_EQ(Window.DialogsShown[0].Filter, (TFilter{{"Mat files (*.mat)", "*.mat"}}));
  EXPECT_EQ(Window.DialogsShown[0].Options, TOpenDialogState::ofAllowMultiSelect);
  EXPECT_EQ(Window.Dialog.Filter, kAllFiles);

  Press(true, true, Dir.File("run1.fif"));
  // A file that is not a MAT-file appends its own line.
  EXPECT_EQ(Window.Log, (TLines{"before", "This is Mat-file", "This is not Mat-file!"}));
  Press(true, true, "");
  // A cancel appends nothing.
  EXPECT_EQ(Window.Log.size(), 3u);
  EXPECT_EQ(Window.Dialog.Filter, kAllFiles);
}

TEST_F(InspectCommandTest, BmpButtonSavesTheSlicesOfTheLastChosenFile) {
  // No file chosen yet, a file gone since, a file that is not FIFF: nothing.
  Commands.SaveImages();
  Window.Dialog.FileName = Dir.File("gone.fif");
  Commands.SaveImages();
  Window.Dialog.FileName = Dir.File("plain.fif");
  Commands.SaveImages();
  EXPECT_EQ(Window.Log, TLines{"before"});
  EXPECT_TRUE(Window.Messages.empty());

  WriteSlices(Dir.File("slices.fif"));
  Press(false, false, Dir.File("slices.fif"));
  Commands.SaveImages();
  // Two pixel-data tags give two images, written beside the chosen file.
  EXPECT_EQ(Window.Log.back(), "2 images wre saved!");
  EXPECT_TRUE(std::filesystem::exists(Dir.File("image002.bmp")));
  // A file without slices.
  Window.Dialog.FileName = Dir.File("run1.fif");
  // A FIFF file without pixel data still reports, with a count of 0.
  Commands.SaveImages();
  EXPECT_EQ(Window.Log.back(), "0 images wre saved!");
}

// --- the command line ---

TEST_F(InspectCommandTest, TagsCommandPrintsTheListingAndNamesFilesThatAreNotFiff) {
  // Two good files around a bad one: both listings go to standard output in order, the bad file is
  // named on standard error, and any failure makes the status 1.
  const TRun run = RunQuorvel({"tags", Dir.File("run1.fif"), Dir.File("plain.fif"), Dir.File("run1.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, Text(TagList()) + Text(TagList()));
  EXPECT_EQ(run.Err, "quorvel: " + Dir.File("plain.fif") +
                         ": not listed (not a FIFF file: it does not begin with a FIFF file identifier)\n");
  // A single good file exits with status 0.
  EXPECT_EQ(RunQuorvel({"tags", Dir.File("run1.fif")}).Status, 0);

  // Tags the walk could not reach are named after the listing.
  TFiffBuilder().NChan(1).Bytes(std::vector<uint8_t>(16)).NChan(2).WriteTo(Dir.File("zeros.fif"));
  const TRun cut = RunQuorvel({"tags", Dir.File("zeros.fif")});
  EXPECT_EQ(cut.Status, 1);
  // The listing ends with the last tag reached, followed by the warning on standard output.
  EXPECT_EQ(cut.Out.substr(cut.Out.rfind("&")), "&00000024:200 3 4 ch = 1\nwarning: " + Dir.File("zeros.fif") +
                                                  ": tags after byte 56 are not read: the header there holds only zeros\n");
  // The same warning also goes to standard error, prefixed with the program name.
  EXPECT_NE(cut.Err.find("quorvel: warning: " + Dir.File("zeros.fif")), std::string::npos) << cut.Err;
}

TEST_F(InspectCommandTest, MatCommandSucceedsOnlyWhenEveryFileIsAMatFile) {
  const TRun good = RunQuorvel({"mat", Dir.File("empty.mat")});
  EXPECT_EQ(good.Status, 0);
  EXPECT_EQ(good.Out, "This is Mat-file\n");
  EXPECT_EQ(good.Err, "");

  // Only files that open print a line; the missing one adds nothing to standard output but is
  // named on standard error.
  const TRun mixed = RunQuorvel({"mat", Dir.File("run1.fif"), Dir.File("empty.mat"), Dir.File("missing.mat")});
  EXPECT_EQ(mixed.Status, 1);
  EXPECT_EQ(mixed.Out, "This is not Mat-file!\nThis is Mat-file\n");
  EXPECT_NE(mixed.Err.find(Dir.File("run1.fif") + ": not a MAT-file (its header has neither byte-order mark IM nor MI"),
            std::string::npos)
      << mixed.Err;
  EXPECT_NE(mixed.Err.find("cannot open " + Dir.File("missing.mat")), std::string::npos) << mixed.Err;
}

TEST_F(InspectCommandTest, ImagesCommandSavesEachFilesSlices) {
  std::filesystem::create_directory(Dir.File("a"));
  WriteSlices(Dir.File("a/slices.fif"));
  const TRun run = RunQuorvel({"images", Dir.File("a/slices.fif"), Dir.File("plain.fif"), Dir.File("run1.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "2 images wre saved!\n0 images wre saved!\n");
  EXPECT_NE(run.Err.find(Dir.File("plain.fif") + ": no images (not a FIFF file"), std::string::npos) << run.Err;
  // The images go into the input's own folder, not the working folder; the other two files add
  // none.
  EXPECT_EQ(ListFolder(Dir.File("a")), "image001.bmp image002.bmp slices.fif");

  // Two files of one folder in one run would write the same images: the
  // second is refused before it writes any.
  WriteSlices(Dir.File("a/other.fif"));
  // The second file would write image001.bmp again, so only the first file's line appears.
  const TRun twice = RunQuorvel({"images", Dir.File("a/slices.fif"), Dir.File("a/other.fif")});
  EXPECT_EQ(twice.Status, 1);
  EXPECT_EQ(twice.Out, "2 images wre saved!\n");
  EXPECT_EQ(twice.Err, "quorvel: " + Dir.File("a/other.fif") + ": its output " + Dir.File("a/image001.bmp") +
                           " is already written from " + Dir.File("a/slices.fif") + " in this run\n");
}

TEST(InspectCommandLineTest, CommandsWithoutFilesAreUsageErrors) {
  // Each of the three commands given no file exits with status 2 and names itself in the message.
  for (const char* command : {"tags", "mat", "images"}) {
    const TRun run = RunQuorvel({command});
    EXPECT_EQ(run.Status, 2) << command;
    EXPECT_NE(run.Err.find(std::string(command) + " needs at least one file"), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace quorvel
