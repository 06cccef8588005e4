// The convert command through scripted window services: handling by
// extension, rejected entries, the closing list and the dialog state left;
// and what every button of the window does with a file it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/commands.h"
#include "fiff/fiff.h"
#include "fiff/tag_kinds.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "support/failing_output.h"
#include "support/fiff_builder.h"
#include "support/mat_reader.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using test::TFiffBuilder;
using test::TScriptedWindow;
using test::TTempDir;

using TFilter = std::vector<std::pair<std::string, std::string>>;
// The marker line that comes just before the list of converted files at the end of a run.
// ClosingLines finds its last occurrence, and every expected list here has an empty line directly
// before it.
const char* const kClosing = "<<<<<< converted fiff >>>>>>";

// Members are built in declaration order, so Window and Form2 exist before Commands takes them in
// its initializer.
struct TConvertFixture : ::testing::Test {
  TTempDir Dir;
  TScriptedWindow Window;
  TMatWriter Form2;
  TWindowCommands Commands{Window, Form2};

  // Writes a small FIFF recording at 1000 Hz with one short buffer of channels*4 samples, each 7.
  // With the default of 2 channels that is 8 samples. It returns the full path in the temporary
  // folder.
  std::string Fiff(const std::string& name, int channels = 2) {
    TFiffBuilder b;
    b.NChan(channels).SFreq(1000.0f).ShortBuffer(std::vector<int16_t>(channels * 4, 7));
    b.WriteTo(Dir.File(name));
    return Dir.File(name);
  }
  // Writes the text's bytes as they are and returns the full path. Tests use it for non-FIFF
  // content and for placeholder outputs.
  std::string Text(const std::string& name, const std::string& text) {
    WriteWholeFile(Dir.File(name), text.data(), text.size());
    return Dir.File(name);
  }
  // A named pipe: it exists, but opening it for a file's content fails.
  std::string Pipe(const std::string& name) {
    // mkfifo returns 0 on success. EXPECT rather than ASSERT lets the helper still return the path
    // if it fails.
    EXPECT_EQ(mkfifo(Dir.File(name).c_str(), 0600), 0);
    return Dir.File(name);
  }
  // n zero bytes. As a .bdip file, 196 of them pass the dipole check and 200 do not, as the dipole
  // test below shows.
  std::string Bytes(const std::string& name, size_t n) {
    return Text(name, std::string(n, '\0'));
  }
  // The log from the closing empty line on.
  std::vector<std::string> ClosingLines() const {
    // Scanning backwards finds the last marker, so lines left by earlier runs are skipped. The i >
    // 0 guard keeps the empty line at i - 1 in range. With no marker the result is empty.
    for (size_t i = Window.Log.size(); i-- > 0;) {
      if (Window.Log[i] == kClosing && i > 0) {
        return std::vector<std::string>(Window.Log.begin() + static_cast<long>(i) - 1, Window.Log.end());
      }
    }
    return {};
  }
  // The closing list's lines for a file converted into outputs in the folder.
  std::vector<std::string> Listed(const std::string& name, const std::vector<std::string>& outputs) const {
    // The file's name on its own line, then each output's full path indented by two spaces.
    std::vector<std::string> lines = {name};
    for (const std::string& output : outputs) lines.push_back("  " + Dir.File(output));
    return lines;
  }
  // Where the closing list begins in the log.
  size_t ClosingAt() const { return Window.Log.size() - ClosingLines().size(); }
  // Queues the file list as the answer to the next open dialog, then presses Convert, which shows
  // that dialog.
  void Run(const std::vector<std::string>& files) {
    Window.DialogAnswers.push_back(files);
    Commands.Convert();
  }
};

// A file that cannot be used is named with its reason; the next summary
// clears the log, and the line is written again after it.
TEST_F(TConvertFixture, NonFiffEntryInTheMiddleIsNamedWithItsReasonAndLeftOutOfTheClosingList) {
  // b.fif has the right extension but text content, so only its content check can refuse it.
  const std::string a = Fiff("a.fif"), b = Text("b.fif", "not a FIFF file at all"), c = Fiff("c.fif");
  Run({a, b, c});
  const std::string refusal = "b.fif: not converted (not a FIFF file: it does not begin with a FIFF file identifier)";
  std::vector<std::string> closing = {"", kClosing};
  for (const auto& listed : {Listed("a.fif", {"a.mat"}), Listed("c.fif", {"c.mat"})}) {
    closing.insert(closing.end(), listed.begin(), listed.end());
  }
  EXPECT_EQ(ClosingLines(), closing);
  // The last summary cleared the log: the refusal again, then where c.fif's output went.
  ASSERT_GE(ClosingAt(), 2u);
  EXPECT_EQ(Window.Log[ClosingAt() - 2], refusal);
  EXPECT_EQ(Window.Log[ClosingAt() - 1], "c.fif: wrote " + Dir.File("c.mat"));
  // Only one copy remains: the refusal written before an earlier summary was cleared away with
  // that summary.
  EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), refusal), 1);
  // The dialog's list keeps one position per chosen file, with an empty string where b.fif was
  // refused.
  EXPECT_EQ(Window.Dialog.Files, (std::vector<std::string>{a, "", c}));
  // No b.mat: nothing is written for a refused entry.
  EXPECT_EQ(test::ListFolder(Dir.Path()), "a.fif a.mat b.fif c.fif c.mat");
}

TEST_F(TConvertFixture, OutputsOfAnEarlierRunAreNamedInAWarningAndLeftAlone) {
  const std::string a = Fiff("a.fif"), b = Fiff("b.fif");
  // Leftovers named like numbered outputs of a.fif, written before the run.
  Text("a_01.mat", "old");
  Text("a_02.mat", "old");
  Run({a, b});
  const std::string warning = "warning: a_01.mat, a_02.mat are from an earlier conversion of a.fif (this one did not "
                              "write them)";
  ASSERT_GE(ClosingAt(), 2u);
  // The warning sits just before b.fif's "wrote" line, so it was written again after b.fif's
  // summary cleared the log.
  EXPECT_EQ(Window.Log[ClosingAt() - 2], warning);
  EXPECT_EQ(ClosingLines(), (std::vector<std::string>{"", kClosing, "a.fif", "  " + Dir.File("a.mat"), "b.fif",
                                                      "  " + Dir.File("b.mat")}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "a.fif a.mat a_01.mat a_02.mat b.fif b.mat");
  // 3 bytes is the length of "old", so the run did not overwrite the old file.
  EXPECT_EQ(std::filesystem::file_size(Dir.File("a_01.mat")), 3u);
}

TEST_F(TConvertFixture, EachSummaryReplacesTheLogSoOnlyTheLastRemains) {
  const std::string first = Fiff("first.fif", 2), second = Fiff("second.fif", 3);
  Run({first, second});
  // Only second.fif's summary survives. Its 4 samples at 1000 Hz last 0.004 s, printed as "Total
  // 0.0 sec". The zero band-pass comes from a recording that sets no filter.
  EXPECT_EQ(Window.Log, (std::vector<std::string>{second + " (0.1kB) is loaded.", "", "****** raw data ******",
                                                  "bandpass filter(0.000...0.000Hz)", "Total 0.0 sec",
                                                  "second.fif: wrote " + Dir.File("second.mat"), "", kClosing,
                                                  "first.fif", "  " + Dir.File("first.mat"), "second.fif",
                                                  "  " + Dir.File("second.mat")}));
}

TEST_F(TConvertFixture, DialogListOptionsAndStateLeft) {
  // Each pass rewrites a.fif and runs again, so DialogsShown.back() is the dialog of that pass.
  for (bool developer : {false, true}) {
    Window.Developer = developer;
    Run({Fiff("a.fif")});
    const TOpenDialogState& shown = Window.DialogsShown.back();
    TFilter filter = {{"FIFF files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}, {"bdip files (*.bdip)", "*.bdip"}};
    // The montage file type is offered only in developer mode.
    if (developer) filter.push_back({"BESA montage file (*.mtg)", "*.mtg"});
    EXPECT_EQ(shown.Filter, filter) << developer;
    EXPECT_EQ(shown.Options, TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist);
    // After the run, the shared dialog keeps only ofFileMustExist, and FileName holds the single
    // file that was chosen.
    EXPECT_EQ(Window.Dialog.Options, TOpenDialogState::ofFileMustExist);
    EXPECT_EQ(Window.Dialog.FileName, Dir.File("a.fif"));
  }
}

TEST_F(TConvertFixture, CancelLeavesAnEmptyFileNameAndNoLog) {
  // No answer is queued, so the dialog shown by Convert is cancelled.
  Window.Dialog.FileName = "/earlier/choice.fif";
  Window.Log = {"kept"};
  Commands.Convert();
  EXPECT_EQ(Window.Log, std::vector<std::string>{"kept"});
  EXPECT_EQ(Window.Dialog.FileName, "");
  EXPECT_EQ(Window.Dialog.Options, TOpenDialogState::ofFileMustExist);
}

TEST_F(TConvertFixture, DipoleFilesConvertedOrDroppedByTheirCheck) {
  // 200 is not a multiple of 196 and is refused; 196 is one multiple and is converted.
  const std::string bad = Bytes("bad.bdip", 200), good = Bytes("good.bdip", 196);
  Run({bad, good});
  EXPECT_EQ(Window.Log, (std::vector<std::string>{
                            "bad.bdip: not converted (not a dipole file: its size of 200 bytes is not a multiple of 196)",
                            "<<<<<< saved >>>>>>", "good.bdip: wrote " + Dir.File("good.mat"), "", kClosing,
                            "good.bdip", "  " + Dir.File("good.mat")}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.bdip good.bdip good.mat");
  // The test expects the first variable in good.mat to have dimensions 13 by 1.
  EXPECT_EQ(test::ReadMatFile(Dir.File("good.mat"))[0].Dims, (std::vector<size_t>{13, 1}));
}

TEST_F(TConvertFixture, ExtensionsAreMatchedExactlyFromTheLastPoint) {
  // Capitals and a ".bdi" elsewhere in the path are tried as FIFF.
  const std::string upper = Bytes("upper.BDIP", 196), inner = Bytes("x.bdip.fif", 196);
  // Unlike the two above, this 196-byte file is expected to be converted into short.mat.
  const std::string shortExt = Bytes("short.bdi", 196);
  Run({upper, inner, shortExt});
  EXPECT_EQ(ClosingLines(), (std::vector<std::string>{"", kClosing, "short.bdi", "  " + Dir.File("short.mat")}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "short.bdi short.mat upper.BDIP x.bdip.fif");
}

TEST_F(TConvertFixture, MontagePathShownInAMessageAndAlwaysListed) {
  // No developer mode needed to handle one.
  const std::string good = Text("eeg.mtg", "MTG_ montage"), bad = Text("other.mtg", "nothing");
  Run({good, bad});
  // Only the recognised montage's path appears in a message. Its contents are not converted, so
  // the folder gains nothing.
  EXPECT_EQ(Window.Messages, std::vector<std::string>{good});
  EXPECT_EQ(Window.Log, (std::vector<std::string>{
                            "other.mtg: not recognised (not a montage file: it does not begin with \"MTG_\")", "",
                            kClosing, "eeg.mtg", "other.mtg"}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "eeg.mtg other.mtg");
}

TEST_F(TConvertFixture, MeshEntryRunsTheMeshCommandWithItsOwnDialog) {
  // The listed file's own content is never read. The mesh command converts the file picked in its
  // private dialog instead.
  const std::string listed = Text("listed.mesh", "0\n0\n");
  const std::string picked = Text("picked.mesh", "1\n1 2\n1\n1 1 1\n");
  // The answer for the mesh command's own dialog, kept apart from the answers for the convert
  // dialog.
  Window.PrivateAnswers.push_back(picked);
  Run({listed});
  EXPECT_EQ(Window.PrivateDialogsShown.size(), 1u);
  // The outputs are named by the file picked; the closing list keeps the entry's name.
  EXPECT_EQ(Window.Log, (std::vector<std::string>{"<<<<<<mesh saved >>>>>>",
                                                  "picked.mesh: wrote " + Dir.File("picked_mesh.mat"), "", kClosing,
                                                  "listed.mesh", "  " + Dir.File("picked_mesh.mat")}));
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
  // listed.mesh is missing from the closing list because nothing was written for it. The refusal
  // is named after the picked file, bad.mesh.
  EXPECT_EQ(Window.Log, (std::vector<std::string>{refusal, "<<<<<< saved >>>>>>",
                                                  "later.bdip: wrote " + Dir.File("later.mat"), "", kClosing,
                                                  "later.bdip", "  " + Dir.File("later.mat")}));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "bad.mesh later.bdip later.mat listed.mesh");
}

// Whatever stops one file (it cannot be opened, its output cannot be put in
// place, its content is refused on the way) names it with the reason, and
// the files after it are still handled; no message box interrupts the batch.
TEST_F(TConvertFixture, EveryFileThatCannotBeUsedIsNamedAndTheBatchGoesOn) {
  const std::string first = Fiff("first.fif"), last = Fiff("last.fif");
  // gone.fif and the two paths below are never created, so each one is missing when the batch
  // reaches it.
  const std::string gone = Dir.File("gone.fif"), gone_dipoles = Dir.File("gone.bdip");
  const std::string gone_montage = Dir.File("gone.mtg");  // chosen, then removed
  const std::string pipe = Pipe("pipe.fif");
  const std::string no_channels = Dir.File("nochan.fif");
  test::WriteUnconvertibleRecording(no_channels);
  const std::string mixed = Dir.File("mixed.fif");
  // One channel whose first buffer holds shorts and whose second holds floats, which the
  // conversion refuses part way through.
  TFiffBuilder().NChan(1).SFreq(1000.0f).ShortBuffer({1, 2}).FloatBuffer({1.0f, 2.0f}).WriteTo(mixed);
  const std::string blocked = Fiff("blocked.fif");
  // A directory takes the path blocked.fif's output would be written to.
  std::filesystem::create_directory(Dir.File("blocked.mat"));  // its output's place is taken

  Run({first, gone, pipe, no_channels, mixed, blocked, gone_dipoles, gone_montage, last});

  const auto missing = [](const std::string& path) { return "cannot open " + path + ": No such file or directory"; };
  // The refusals are listed in the order the files were chosen, with first.fif and last.fif left
  // out because they were converted.
  const std::vector<std::string> named = {
      "gone.fif: not converted (no such file)",
      "pipe.fif: not converted (cannot open " + pipe + ": not a regular file)",
      "nochan.fif: not converted (cannot convert " + no_channels +
          ": data buffer at byte 76 follows a channel count of 0)",
      "mixed.fif: not converted (cannot convert " + mixed +
          ": data buffer at byte 96 holds samples of data type 4 while earlier buffers hold type 2)",
      "blocked.fif: not converted (cannot create " + Dir.File("blocked.mat") + ": Is a directory)",
      "gone.bdip: not converted (" + missing(gone_dipoles) + ")",
      "gone.mtg: not recognised (" + missing(gone_montage) + ")",
  };
  // The last summary cleared the log; the lines are written again after it.
  ASSERT_GE(ClosingAt(), named.size() + 1);
  // The closing list's start, less the single "wrote" line for last.fif, less one line for each
  // named refusal.
  const auto after_summary = Window.Log.begin() + static_cast<long>(ClosingAt() - named.size() - 1);
  EXPECT_EQ(std::vector<std::string>(after_summary, after_summary + static_cast<long>(named.size())), named);
  EXPECT_EQ(Window.Log[ClosingAt() - 1], "last.fif: wrote " + Dir.File("last.mat"));
  EXPECT_EQ(ClosingLines(), (std::vector<std::string>{"", kClosing, "first.fif", "  " + Dir.File("first.mat"),
                                                      "last.fif", "  " + Dir.File("last.mat")}));
  EXPECT_TRUE(Window.Messages.empty());
  // No outputs appear for the refused files. The only leftover is blocked.mat, the directory the
  // test made.
  EXPECT_EQ(test::ListFolder(Dir.Path()),
            "blocked.fif blocked.mat first.fif first.mat last.fif last.mat mixed.fif nochan.fif pipe.fif");
  // The conversion puts nothing into the directory that blocks its output.
  EXPECT_TRUE(std::filesystem::is_empty(Dir.File("blocked.mat")));
}

// A write that fails (a full disk, say) drops the unfinished output of that
// file only.
TEST_F(TConvertFixture, AWriteErrorNamesTheFileAndTheNextIsStillConverted) {
  const std::string first = Bytes("first.bdip", 196), later = Bytes("later.bdip", 196);
  // A separate writer whose output is built to fail on write is passed to a separate command set.
  // The fixture's Form2 is not used here.
  TMatWriter failing(std::make_unique<test::TFailingOutput>(test::TFailingOutput::TFault::Write));
  TWindowCommands commands{Window, failing};
  // Both files are chosen at once, so first.bdip's failure comes before later.bdip is handled.
  Window.DialogAnswers.push_back({first, later});
  commands.Convert();
  ASSERT_EQ(Window.Log.size(), 7u);
  // rfind at position 0 checks only the start of the line, leaving the error text after the path
  // unchecked.
  EXPECT_EQ(Window.Log[0].rfind("first.bdip: not converted (cannot write " + Dir.File("first.mat"), 0), 0u)
      << Window.Log[0];
  EXPECT_EQ(std::vector<std::string>(Window.Log.begin() + 1, Window.Log.end()),
            (std::vector<std::string>{"<<<<<< saved >>>>>>", "later.bdip: wrote " + Dir.File("later.mat"), "", kClosing,
                                      "later.bdip", "  " + Dir.File("later.mat")}));
  // No first.mat is left behind, and later.mat is written through the same writer.
  EXPECT_EQ(test::ListFolder(Dir.Path()), "first.bdip later.bdip later.mat");
}

// Every button that handles a file names one it cannot open (a named pipe
// chosen by its name), in the words the command line uses for what was not
// done, and shows no message box.
TEST_F(TConvertFixture, EveryButtonNamesAFileItCannotOpen) {
  struct TCase {
    const char* Name;
    std::string File;
    std::function<void()> Press;
    std::string NotDone;
  };
  // Wraps a button press so the given path is queued as the answer to the dialog that the press
  // opens.
  const auto pick = [this](const std::string& path, std::function<void()> press) {
    return [this, path, press] {
      Window.DialogAnswers.push_back({path});
      press();
    };
  };
  const std::string fif = Pipe("pipe.fif"), dipoles = Pipe("pipe.bdip"), mesh = Pipe("pipe.mesh");
  const std::string mat = Pipe("pipe.mat");
  const std::vector<TCase> cases = {
      {"convert", fif, pick(fif, [this] { Commands.Convert(); }), "not converted"},
      {"disk", fif, pick(fif, [this] { Commands.ConvertFromDisk(); }), "not converted"},
      {"mesh", mesh,
       [this, mesh] {
         // The mesh button asks through its private dialog, so its answer goes to PrivateAnswers
         // instead.
         Window.PrivateAnswers.push_back(mesh);
         Commands.ConvertMesh();
       },
       "not converted"},
      {"summary", fif, pick(fif, [this] { Commands.Inspect(false, false); }), "no summary"},
      {"tag listing", fif, pick(fif, [this] { Commands.Inspect(true, false); }), "not listed"},
      {"dipoles", dipoles, pick(dipoles, [this] { Commands.Inspect(false, false); }), "not listed"},
      {"MAT inspector", mat, pick(mat, [this] { Commands.Inspect(true, true); }), "not inspected"},
  };
  // Developer mode is turned on once and stays on for every case.
  Window.Developer = true;
  for (const TCase& c : cases) {
    // Clearing the log on each pass makes the counts below belong to one button only.
    Window.Log.clear();
    c.Press();
    const std::string line =
        FileNameOf(c.File) + ": " + c.NotDone + " (cannot open " + c.File + ": not a regular file)";
    EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), line), 1) << c.Name << ": " << line;
    // Exactly one line mentions a pipe file, so the refused file appears only in its own line.
    EXPECT_EQ(std::count_if(Window.Log.begin(), Window.Log.end(),
                            [](const std::string& l) { return l.find("pipe.") != std::string::npos; }),
              1)
        << c.Name;
  }
  EXPECT_TRUE(Window.Messages.empty());
  // The folder still holds only the four pipes, so no button wrote an output.
  EXPECT_EQ(test::ListFolder(Dir.Path()), "pipe.bdip pipe.fif pipe.mat pipe.mesh");
}

// The BMP button takes the file chosen last; an image it cannot put in place
// is named with the file, and the images before it stay.
TEST_F(TConvertFixture, ImagesThatCannotBeWrittenAreNamed) {
  const std::string slices = Dir.File("t1.fif");
  // Width 1 and two pixel-data tags should give two images, image001.bmp and image002.bmp.
  TFiffBuilder().Int(kind::MriWidth, 1).Tag(kind::MriPixelData, 1, {1}).Tag(kind::MriPixelData, 1, {2}).WriteTo(slices);
  // A directory holds the second image's name, so only that image cannot be put in place.
  std::filesystem::create_directory(Dir.File("image002.bmp"));
  // No dialog is answered: the button works on the dialog's current FileName.
  Window.Dialog.FileName = slices;
  Commands.SaveImages();
  ASSERT_EQ(Window.Log.size(), 1u);
  EXPECT_EQ(Window.Log[0], "t1.fif: no images (cannot create " + Dir.File("image002.bmp") + ": Is a directory)");
  EXPECT_TRUE(Window.Messages.empty());
  // image001.bmp, written before the failure, is kept.
  EXPECT_EQ(test::ListFolder(Dir.Path()), "image001.bmp image002.bmp t1.fif");
}

}  // namespace
}  // namespace quorvel
