// The convert command through the scripted window: what it leaves in the
// shared open dialog and in the caption.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/main_window_rules.h"
#include "app/core/commands.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace quorvel::test;

TEST(ConvertDialogTest, CancelClearsTheFileNameAndLeavesFileMustExistAlone) {
  for (const bool developer : {false, true}) {
    TScriptedWindow window;
    window.Developer = developer;
    window.Log = {"kept"};
    window.Dialog.FileName = "/data/last.fif";
    // Starts with ofReadOnly set as well, so the test can check what the cancel leaves behind.
    window.Dialog.Options = TOpenDialogState::ofReadOnly | TOpenDialogState::ofFileMustExist;
    TMatWriter form2;
    TWindowCommands(window, form2).Convert();

    ASSERT_EQ(window.DialogsShown.size(), 1u);
    const TOpenDialogState& shown = window.DialogsShown[0];
    // Multi-select is switched on only while the dialog is shown.
    EXPECT_EQ(shown.Options, TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist);
    EXPECT_EQ(shown.Filter.size(), developer ? 3u : 2u);
    EXPECT_EQ(window.Dialog.FileName, "");
    // After the cancel, Options are reset to ofFileMustExist alone, which drops ofReadOnly, and
    // FileName is emptied.
    EXPECT_EQ(window.Dialog.Options, TOpenDialogState::ofFileMustExist);
    // The file-type list that was shown stays in the shared dialog.
    EXPECT_EQ(window.Dialog.Filter, shown.Filter);
    EXPECT_EQ(window.Log, std::vector<std::string>{"kept"});
  }
}

TEST(ConvertDialogTest, CaptionShowsProgressAndIsRestoredAfterTheConversion) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  TScriptedWindow window;
  window.Caption = kMainWindowCaption;
  window.DialogAnswers.push_back({temp.File("run1.fif")});
  TMatWriter form2;
  TWindowCommands(window, form2).Convert();

  ASSERT_GE(window.CaptionHistory.size(), 2u);
  // The first caption set begins with "saving...", and the last one puts the main window's caption
  // back.
  EXPECT_EQ(window.CaptionHistory.front().rfind("saving...", 0), 0u) << window.CaptionHistory.front();
  EXPECT_EQ(window.CaptionHistory.back(), kMainWindowCaption);
  EXPECT_EQ(window.Caption, kMainWindowCaption);
  EXPECT_TRUE(std::filesystem::exists(temp.File("run1.mat")));
  // After a successful run, FileName is the file that was converted.
  EXPECT_EQ(window.Dialog.FileName, temp.File("run1.fif"));
  EXPECT_EQ(window.Dialog.Options, TOpenDialogState::ofFileMustExist);
}

// The red-disk button: its own file-type list, nothing on cancel, and a file
// that cannot be used named with the reason.
TEST(FromDiskDialogTest, AsksForOneFiffFileAndConvertsIt) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  WriteNotFiff(temp.File("text.fif"));
  TScriptedWindow window;
  TMatWriter form2;
  TWindowCommands commands(window, form2);
  // No answer is queued, so the dialog is cancelled and nothing is logged.
  commands.ConvertFromDisk();  // cancelled
  ASSERT_EQ(window.DialogsShown.size(), 1u);
  // A single file type, spelled "Fiff", unlike the "FIFF" that Convert's list uses.
  EXPECT_EQ(window.DialogsShown[0].Filter, (std::vector<std::pair<std::string, std::string>>{
                                               {"Fiff files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}}));
  EXPECT_TRUE(window.Log.empty());

  window.DialogAnswers.push_back({temp.File("run1.fif")});
  commands.ConvertFromDisk();
  EXPECT_TRUE(std::filesystem::exists(temp.File("run1.mat")));  // small: the ordinary way
  window.DialogAnswers.push_back({temp.File("text.fif")});
  commands.ConvertFromDisk();
  // The refusal is the last line in the log and uses the same words as the convert command.
  EXPECT_EQ(window.Log.back(), std::string("text.fif") +
                                   ": not converted (not a FIFF file: it does not begin with a FIFF file identifier)");
}

}  // namespace
}  // namespace quorvel
