/*
 * These tests cover the main Qt window with each outside service injected through
 * TMainWindowEnvironment. The screen size is fixed, message boxes are recorded, the open dialog is
 * answered from a queue, and the developer marker file lives in a temp folder. Tests that need
 * answers push them onto Answers before clicking, because each dialog call takes one answer from
 * the front and an empty queue counts as a cancel. The cases check layout for several screen
 * sizes, the greeting lines, the size button's cycle, the about panel, the read-only log, and the
 * Convert, Inspect and BMP commands. The last two tests exercise the name-filter conversion and
 * the real QFileDialog.
 */
#include "app/gui/main_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "app/core/main_window_rules.h"
#include "app/gui/dialogs.h"
#include "platform/error.h"
#include "support/fiff_builder.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace quorvel::test;

// Splits the plain text on '\n'. QString::split keeps empty parts by default, so an empty first
// line is kept as "".
std::vector<std::string> Lines(const QPlainTextEdit* memo) {
  std::vector<std::string> lines;
  for (const QString& line : memo->toPlainText().split('\n')) lines.push_back(line.toStdString());
  return lines;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // A window with every outside service replaced: the screen, the message
  // box (recorded), the open dialog (scripted answers; none left cancels).
  std::unique_ptr<TMainWindow> MakeForm(QSize screen = {1280, 1024}) {
    TMainWindowEnvironment environment;
    // The size is captured by value, so each form keeps the screen it was made with.
    environment.ScreenSize = [screen] { return screen; };
    environment.MessageBox = [this](const QString& text) { Messages.push_back(text.toStdString()); };
    // Each call is recorded before the answer is filled in, so DialogsShown holds the Options and
    // Filter the window passed in.
    environment.FileDialog = [this](TOpenDialogState& dialog) {
      DialogsShown.push_back(dialog);
      // Returning false tells the window the dialog was cancelled.
      if (Answers.empty()) return false;
      // Each answer must hold at least one path, because FileName is set to its first entry.
      dialog.Files = Answers.front();
      dialog.FileName = dialog.Files.front();
      Answers.pop_front();
      return true;
    };
    // The marker starts absent. Tests create the file to turn on developer mode.
    environment.MarkerPath = Temp.File("developer");
    auto form = std::make_unique<TMainWindow>(environment);
    return form;
  }

  // Tests that click, resize or read visibility need the window shown and exposed first.
  std::unique_ptr<TMainWindow> ShownForm() {
    auto form = MakeForm();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  // The temp folder holds the recordings, the converted output and the marker.
  TTempDir Temp;
  std::vector<std::string> Messages;
  // Answers are taken front first, one per dialog call.
  std::deque<std::vector<std::string>> Answers;
  std::vector<TOpenDialogState> DialogsShown;
};

// On a 1280 × 1024 screen the window is 356 × 289 at (193, 107). The buttons share their edge
// pixels: Inspect spans x 0 to 40 and Convert starts at 40. A gap lies between Mesh, which ends at
// 233, and Disk at 280.
TEST_F(MainWindowTest, StartsWithCaptionPlaceAndControls) {
  auto form = MakeForm();
  EXPECT_EQ(form->windowTitle(), kMainWindowCaption);
  EXPECT_EQ(form->geometry(), QRect(193, 107, 356, 289));
  EXPECT_EQ(form->Log()->geometry(), QRect(0, 24, 356, 289 - 24));  // the rest of the window
  EXPECT_EQ(form->InspectButton()->geometry(), QRect(0, 0, 41, 25));
  EXPECT_EQ(form->ConvertButton()->geometry(), QRect(40, 0, 65, 25));
  EXPECT_EQ(form->MaxSizeButton()->geometry(), QRect(104, 0, 41, 25));
  EXPECT_EQ(form->ImagesButton()->geometry(), QRect(144, 0, 41, 25));
  EXPECT_EQ(form->MeshButton()->geometry(), QRect(184, 0, 49, 25));
  EXPECT_EQ(form->DiskButton()->geometry(), QRect(280, 0, 33, 25));
  EXPECT_EQ(form->AboutButton()->geometry(), QRect(312, 0, 33, 25));
  EXPECT_EQ(form->MaxSizeButton()->text(), "300");
  EXPECT_TRUE(form->MaxSizeButton()->font().bold());
  EXPECT_FALSE(form->InspectButton()->icon().isNull());
  EXPECT_TRUE(form->AboutPanel()->isHidden());
  // The window's icon, at the sizes of a frame's corner and a task bar.
  const QList<QSize> icon_sizes = form->windowIcon().availableSizes();
  // Each of the three icon sizes must be among those the window icon provides.
  for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) EXPECT_TRUE(icon_sizes.contains(size));

  // Tab order: the log, then the buttons and the about panel as laid out
  // (the text boxes' own parts sit between them in the chain).
  const std::vector<QWidget*> order = {form->Log(),           form->InspectButton(), form->DiskButton(),
                                       form->ConvertButton(), form->MaxSizeButton(), form->AboutPanel(),
                                       form->AboutButton(),   form->ImagesButton(),  form->MeshButton()};
  std::vector<QWidget*> chain;
  // The walk follows the focus chain from the log and keeps only the listed widgets, stopping once
  // it has found as many as are listed.
  for (QWidget* w = form->Log(); chain.size() < order.size(); w = w->nextInFocusChain()) {
    if (std::find(order.begin(), order.end(), w) != order.end()) chain.push_back(w);
  }
  EXPECT_EQ(chain, order);
}

// A screen 1024 or 800 wide gives a window 416 wide, and one 1280 wide gives 356. A screen 768 or
// 600 high gives a window 229 high, and one 1024 high gives 289.
TEST_F(MainWindowTest, SmallScreensWidenAndLowerTheWindow) {
  struct Case {
    QSize Screen;
    QSize Window;
  };
  for (const Case& c : {Case{{1024, 768}, {416, 229}}, Case{{1280, 1024}, {356, 289}},
                        Case{{800, 1024}, {416, 289}}, Case{{1280, 600}, {356, 229}}}) {
    auto form = MakeForm(c.Screen);
    EXPECT_EQ(form->size(), c.Window) << c.Screen.width() << "x" << c.Screen.height();
  }
}

TEST_F(MainWindowTest, GreetsWithSixMemoryLines) {
  auto form = MakeForm();
  const std::vector<std::string> log = Lines(form->Log());
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "Hello!");
  EXPECT_EQ(log[1], "*** Memory status of your PC ***");
  // The amount is digits grouped by commas followed by MB. The digits are optional, so a bare "MB"
  // also matches.
  const std::string amount = "(\\d{1,3}(,\\d{3})*)?MB";
  EXPECT_TRUE(std::regex_match(log[2], std::regex("RAM\t\t" + amount))) << log[2];
  EXPECT_TRUE(std::regex_match(log[3], std::regex("available RAM\t" + amount))) << log[3];
  EXPECT_TRUE(std::regex_match(log[4], std::regex("available page file\t" + amount))) << log[4];
  // The address space of a 64-bit process is far beyond 4 GB.
  EXPECT_TRUE(std::regex_match(log[5], std::regex("available user byte\t\\d{1,3},\\d{3}(,\\d{3})+MB"))) << log[5];
}

// Starting from 300, each left click steps up and wraps from 400 to 20. After two more clicks from
// 300 the caption is 20. A right click on 20 wraps down to 400, and a middle click with Shift
// changes nothing.
TEST_F(MainWindowTest, MaxSizeButtonStepsLeftUpRightDownMiddleNothing) {
  auto form = ShownForm();
  for (const char* expected : {"400", "20", "50", "100", "200", "300"}) {
    QTest::mouseClick(form->MaxSizeButton(), Qt::LeftButton);
    EXPECT_EQ(form->MaxSizeButton()->text(), expected);
  }
  QTest::mouseClick(form->MaxSizeButton(), Qt::LeftButton);
  QTest::mouseClick(form->MaxSizeButton(), Qt::LeftButton);
  ASSERT_EQ(form->MaxSizeButton()->text(), "20");
  QTest::mouseClick(form->MaxSizeButton(), Qt::RightButton);
  EXPECT_EQ(form->MaxSizeButton()->text(), "400");
  QTest::mouseClick(form->MaxSizeButton(), Qt::MiddleButton, Qt::ShiftModifier);
  EXPECT_EQ(form->MaxSizeButton()->text(), "400");
  // The value the window keeps matches the caption.
  EXPECT_EQ(form->MaxSize().Text(), "400");
}

// The handler gets each press's buttons, and Shift is set only when Shift was held, so Control is
// not reported as Shift.
TEST_F(MainWindowTest, MouseButtonsAndShiftReachTheHandlerKeysDoNot) {
  TPressButton button(nullptr);
  button.resize(40, 25);
  std::vector<TMouseDown> presses;
  button.SetMouseDownHandler([&](const TMouseDown& press) { presses.push_back(press); });
  struct Case {
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Keys;
  };
  const std::vector<Case> cases = {{Qt::LeftButton, Qt::NoModifier},
                                   {Qt::RightButton, Qt::ShiftModifier},
                                   {Qt::MiddleButton, Qt::ControlModifier}};
  for (const Case& c : cases) QTest::mouseClick(&button, c.Button, c.Keys);
  ASSERT_EQ(presses.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(presses[i].Buttons, Qt::MouseButtons(cases[i].Button)) << i;
    EXPECT_EQ(presses[i].Shift, cases[i].Keys.testFlag(Qt::ShiftModifier)) << i;
  }
  // Space, Return and a programmatic click() must not reach the handler, so the count stays at the
  // three mouse presses.
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  QTest::keyClick(&button, Qt::Key_Return);
  button.click();
  EXPECT_EQ(presses.size(), cases.size());
}

// The first AddLine of "" still makes a line, and after Clear the next line starts the text with
// no blank line before it.
TEST(TextPanelTest, AnEmptyFirstLineIsALine) {
  TTextPanel memo(nullptr);
  memo.AddLine("");
  memo.AddLine("x");
  EXPECT_EQ(Lines(&memo), (std::vector<std::string>{"", "x"}));
  memo.Clear();
  memo.AddLine("y");
  EXPECT_EQ(Lines(&memo), (std::vector<std::string>{"y"}));
}

// The space key clicks a Qt button but must not step the size.
TEST_F(MainWindowTest, KeyboardOnTheSizeButtonChangesNothing) {
  auto form = ShownForm();
  form->MaxSizeButton()->setFocus();
  QTest::keyClick(form->MaxSizeButton(), Qt::Key_Space);
  EXPECT_EQ(form->MaxSizeButton()->text(), "300");
}

TEST_F(MainWindowTest, AboutPanelTogglesOverTheLogAndHidesOnDoubleClick) {
  auto form = ShownForm();
  // The resize runs before the panel is shown, so the panel must take the log's current geometry
  // when it appears.
  form->resize(500, 400);  // the log moves with the window; the panel must follow it
  QCoreApplication::processEvents();
  // A right press shows the hidden panel, a left press then hides it, and a double click inside
  // its viewport also hides it.
  QTest::mouseClick(form->AboutButton(), Qt::RightButton);
  ASSERT_TRUE(form->AboutPanel()->isVisible());
  EXPECT_EQ(form->AboutPanel()->geometry(), form->Log()->geometry());
  EXPECT_EQ(Lines(form->AboutPanel()), AboutLines());
  EXPECT_EQ(Lines(form->AboutPanel()).front(), "*****About Quorvel*****");
  EXPECT_EQ(Lines(form->AboutPanel()).at(1), "");

  QTest::mouseClick(form->AboutButton(), Qt::LeftButton);
  EXPECT_FALSE(form->AboutPanel()->isVisible());

  QTest::mouseClick(form->AboutButton(), Qt::LeftButton);
  ASSERT_TRUE(form->AboutPanel()->isVisible());
  QTest::mouseDClick(form->AboutPanel()->viewport(), Qt::LeftButton);
  EXPECT_FALSE(form->AboutPanel()->isVisible());
}

// The log (and the about panel over it) fills the window below the buttons:
// its left, right and bottom edges are the window's, with no strip beside or
// under it.
void ExpectLogFillsTheWindow(const TMainWindow& form, const std::string& when) {
  // The top 24 pixels are the button row.
  const QRect expected(0, 24, form.width(), form.height() - 24);
  EXPECT_EQ(form.Log()->geometry(), expected) << when;
  EXPECT_EQ(form.AboutPanel()->geometry(), expected) << when;
  // QRect::bottom() is top + height - 1, so matching bottoms mean no strip is left under the log.
  EXPECT_EQ(form.Log()->geometry().bottom(), form.rect().bottom()) << when;
  EXPECT_EQ(form.Log()->geometry().right(), form.rect().right()) << when;
}

TEST_F(MainWindowTest, LogFillsTheWindowWhenShownAndAfterEveryResize) {
  auto form = ShownForm();
  ExpectLogFillsTheWindow(*form, "shown");
  // The panel is shown first, so each resize must move it along with the log. It must also still
  // be visible after the last resize.
  form->AboutPressed({Qt::LeftButton, false});
  // The sizes include the minimum size and the default size plus one pixel in each direction.
  for (const QSize size : {QSize(600, 420), QSize(356, 289), form->minimumSize(), QSize(357, 290),
                           QSize(900, 700), QSize(1500, 1100)}) {
    form->resize(size);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->size(), size);
    ExpectLogFillsTheWindow(*form, std::to_string(size.width()) + "x" + std::to_string(size.height()));
  }
  EXPECT_TRUE(form->AboutPanel()->isVisible());
}

// Shrunk as far as the window lets itself be, it keeps every button whole
// and a few lines of the log.
TEST_F(MainWindowTest, TheSmallestWindowKeepsEveryButtonWhole) {
  auto form = ShownForm();
  // 120 × 40 is below the minimum size, so the window stops at its minimum size.
  form->resize(120, 40);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->size(), form->minimumSize());
  for (const TPressButton* button : {form->InspectButton(), form->ConvertButton(), form->MaxSizeButton(),
                                     form->ImagesButton(), form->MeshButton(), form->DiskButton(),
                                     form->AboutButton()}) {
    // The tooltip names the button whose rectangle falls outside the window.
    EXPECT_TRUE(form->rect().contains(button->geometry())) << button->toolTip().toStdString();
  }
  ExpectLogFillsTheWindow(*form, "smallest");
  // The log's viewport must fit at least three lines of its font.
  EXPECT_GE(form->Log()->viewport()->height(), 3 * form->Log()->fontMetrics().lineSpacing());
}

TEST_F(MainWindowTest, OnA1024By768ScreenTheWholeLogIsInTheWindow) {
  auto form = MakeForm({1024, 768});
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->size(), QSize(416, 229));
  ExpectLogFillsTheWindow(*form, "1024x768 screen");
  // The scroll bar's down arrow is the last thing at the log's bottom right.
  const QScrollBar* bar = form->Log()->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  // Maps the bar's bottom-right pixel into window coordinates. If that point lies inside the
  // window, the arrow is not cut off.
  const QPoint bottom_right = bar->mapTo(form.get(), bar->rect().bottomRight());
  EXPECT_TRUE(form->rect().contains(bottom_right)) << bottom_right.x() << "," << bottom_right.y();
}

TEST_F(MainWindowTest, CaptionFacesKeepAMarginAndEveryButtonNamesItsCommand) {
  auto form = ShownForm();
  struct Face {
    TPressButton* Button;
    QStringList Captions;
  };
  // The size button is checked with every caption it cycles through, since its width must fit the
  // widest one.
  for (const Face& face : {Face{form->MaxSizeButton(), {"20", "50", "100", "200", "300", "400"}},
                           Face{form->ImagesButton(), {"BMP"}}, Face{form->MeshButton(), {"mesh"}}}) {
    const QFontMetrics metrics(face.Button->font());
    EXPECT_TRUE(face.Button->font().bold());
    for (const QString& caption : face.Captions) {
      const QRect ink = metrics.tightBoundingRect(caption);
      // Both the inked width and the advance width must leave 5 pixels on each side.
      EXPECT_LE(std::max(ink.width(), metrics.horizontalAdvance(caption)), face.Button->width() - 2 * 5)
          << caption.toStdString();
      EXPECT_LE(ink.height(), face.Button->height() - 2 * 5) << caption.toStdString();
    }
  }
  // The font of the size button does not change with its caption.
  const QFont before = form->MaxSizeButton()->font();
  QTest::mouseClick(form->MaxSizeButton(), Qt::LeftButton);
  EXPECT_EQ(form->MaxSizeButton()->font(), before);

  // Each button must carry a tooltip. Its x position identifies a button that fails.
  for (TPressButton* button :
       {form->InspectButton(), form->DiskButton(), form->ConvertButton(), form->MaxSizeButton(),
        form->ImagesButton(), form->AboutButton(), form->MeshButton()}) {
    EXPECT_FALSE(button->toolTip().isEmpty()) << button->geometry().x();
  }
  EXPECT_TRUE(form->MaxSizeButton()->toolTip().contains("left: larger, right: smaller"));
}

TEST_F(MainWindowTest, ConvertButtonConvertsAndRestoresTheCaption) {
  WriteSmallRecording(Temp.File("run1.fif"));
  auto form = ShownForm();
  Answers.push_back({Temp.File("run1.fif")});
  // Events run while the command is still inside its mouse-down event, so the
  // progress caption is seen.
  QString captionDuringCommand;
  // The timer fires at the first event processing after the click starts, so it reads the caption
  // the command set.
  QTimer::singleShot(0, form.get(), [&] { captionDuringCommand = form->windowTitle(); });
  QTest::mouseClick(form->ConvertButton(), Qt::LeftButton);

  // During the command the caption starts with "saving...", and afterwards the standard caption is
  // back.
  EXPECT_TRUE(captionDuringCommand.startsWith("saving...")) << captionDuringCommand.toStdString();
  EXPECT_EQ(form->windowTitle(), kMainWindowCaption);
  EXPECT_TRUE(std::filesystem::exists(Temp.File("run1.mat")));
  const std::vector<std::string> log = Lines(form->Log());
  ASSERT_GE(log.size(), 5u);
  // Where the output went, after the file and in the closing list.
  EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
            (std::vector<std::string>{"run1.fif: wrote " + Temp.File("run1.mat"), "", "<<<<<< converted fiff >>>>>>",
                                      "run1.fif", "  " + Temp.File("run1.mat")}));
  ASSERT_EQ(DialogsShown.size(), 1u);
  // The convert dialog allows several files and requires each to exist.
  EXPECT_EQ(DialogsShown[0].Options, TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist);
  EXPECT_TRUE(Messages.empty());
}

// A file that cannot be converted is named in the log, not in a message box,
// and the files after it are converted.
TEST_F(MainWindowTest, AFileThatCannotBeConvertedIsNamedInTheLogAndTheBatchGoesOn) {
  WriteUnconvertibleRecording(Temp.File("bad.fif"));
  WriteSmallRecording(Temp.File("good.fif"));
  auto form = ShownForm();
  // Both files come from one dialog answer and are converted in the order given.
  Answers.push_back({Temp.File("bad.fif"), Temp.File("good.fif")});
  QTest::mouseClick(form->ConvertButton(), Qt::LeftButton);
  EXPECT_TRUE(Messages.empty());
  const std::vector<std::string> log = Lines(form->Log());
  ASSERT_GE(log.size(), 6u);
  // The reason for the refusal is kept in parentheses after the file name.
  EXPECT_EQ(log[log.size() - 6], "bad.fif: not converted (cannot convert " + Temp.File("bad.fif") +
                                     ": data buffer at byte 76 follows a channel count of 0)");
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "good.fif", "  " + Temp.File("good.mat")}));
  EXPECT_EQ(form->windowTitle(), kMainWindowCaption);
  // The unconvertible file leaves no .mat output.
  EXPECT_FALSE(std::filesystem::exists(Temp.File("bad.mat")));
  EXPECT_TRUE(std::filesystem::exists(Temp.File("good.mat")));
}

// What stops a whole command (here its dialog) is shown in a message box,
// and the window stays usable.
TEST_F(MainWindowTest, AnErrorThatStopsTheCommandIsShownAndTheWindowStaysUsable) {
  WriteSmallRecording(Temp.File("good.fif"));
  // The environment is built here instead of through MakeForm, so that the dialog can throw.
  // `failing` is captured by reference and changed between the two clicks.
  TMainWindowEnvironment environment;
  environment.ScreenSize = [] { return QSize(1280, 1024); };
  environment.MessageBox = [this](const QString& text) { Messages.push_back(text.toStdString()); };
  bool failing = true;
  environment.FileDialog = [&](TOpenDialogState& dialog) {
    if (failing) throw TIoError("cannot read the folder /data: Input/output error");
    dialog.Files = {Temp.File("good.fif")};
    dialog.FileName = dialog.Files.front();
    return true;
  };
  TMainWindow form(environment);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.ConvertButton(), Qt::LeftButton);
  // The exception's text goes to the message box unchanged.
  EXPECT_EQ(Messages, std::vector<std::string>{"cannot read the folder /data: Input/output error"});
  failing = false;
  QTest::mouseClick(form.ConvertButton(), Qt::LeftButton);
  // The second click converts normally and shows no new message box.
  EXPECT_EQ(Lines(form.Log()).back(), "  " + Temp.File("good.mat"));
  EXPECT_EQ(Messages.size(), 1u);
}

// The user cannot change the log or the about panel: typing, deleting,
// cutting and pasting leave them as the commands wrote them, while selecting
// and copying still work.
TEST_F(MainWindowTest, TheLogIsReadOnlyButCanBeSelectedAndCopied) {
  auto form = ShownForm();
  // The panel is shown first so it can take focus and keys. For the log, the double click below
  // hides the panel again.
  form->AboutPressed({Qt::LeftButton, false});
  for (TTextPanel* panel : {form->AboutPanel(), form->Log()}) {
    if (panel == form->Log()) form->AboutPanelDoubleClicked();
    const QString before = panel->toPlainText();
    QApplication::clipboard()->setText("pasted");
    panel->setFocus();
    // Select all, delete, backspace, cut, paste and typing must all leave the text as it was.
    QTest::keyClick(panel, Qt::Key_A, Qt::ControlModifier);
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) QTest::keyClick(panel, key);
    QTest::keyClick(panel, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(panel, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(panel, "typed");
    QTest::mouseDClick(panel->viewport(), Qt::LeftButton);
    EXPECT_EQ(panel->toPlainText(), before);
    // Select all with copy must still put the whole text on the clipboard.
    QTest::keyClick(panel, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), before);
  }
  // Read-only applies to the user only: the window can still append lines.
  form->AddLogLine("from a command");
  EXPECT_EQ(Lines(form->Log()).back(), "from a command");
}

TEST_F(MainWindowTest, DeveloperModeFollowsTheMarkerFile) {
  auto form = MakeForm();
  EXPECT_FALSE(form->DeveloperMode());
  // The marker is created after the window exists, so DeveloperMode() checks the file each time it
  // is asked, not once at start.
  std::ofstream(Temp.File("developer")).put('\n');
  EXPECT_TRUE(form->DeveloperMode());
  // No answer is queued, so the dialog is cancelled and only its recorded state is checked.
  form->ConvertPressed({Qt::LeftButton, false});  // cancelled
  ASSERT_EQ(DialogsShown.size(), 1u);
  EXPECT_EQ(DialogsShown[0].Filter.back().second, "*.mtg");
}

TEST_F(MainWindowTest, InspectButtonListsTagsOnARightPressInDeveloperMode) {
  WriteSmallRecording(Temp.File("run1.fif"));
  auto form = ShownForm();
  Answers.push_back({Temp.File("run1.fif")});
  // The right press happens before the marker exists.
  QTest::mouseClick(form->InspectButton(), Qt::RightButton);
  // Without developer mode the right button shows the summary, which replaces the log.
  EXPECT_EQ(Lines(form->Log()).front(), Temp.File("run1.fif") + " (0.3kB) is loaded.");

  // With the marker present, the same right press lists the tags.
  std::ofstream(Temp.File("developer")).put('\n');
  Answers.push_back({Temp.File("run1.fif")});
  QTest::mouseClick(form->InspectButton(), Qt::RightButton);
  const std::vector<std::string> log = Lines(form->Log());
  // Each tag line shows its byte offset, kind, type, size and decoded value.
  const auto first_tag = std::find(log.begin(), log.end(),
                                   "&00000000:100 31 20 FIFF ID = ver 1.1. LAN:12345678 9ABCDEF0 2004/10/21 03:40:00");
  ASSERT_NE(first_tag, log.end());
  EXPECT_EQ(log.front(), Temp.File("run1.fif") + " (0.3kB) is loaded.");  // appended after the summary
  // The two channels and the data buffer share one run without a block start.
  EXPECT_EQ(log.back(), "&0000012C:300 2 12 ****** 3 lines ******");

  Answers.push_back({Temp.File("run1.fif")});
  // Shift with a right press opens a dialog filtered to .mat files. The .fif file given there is
  // reported as not a Mat-file in the log.
  QTest::mouseClick(form->InspectButton(), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(Lines(form->Log()).back(), "This is not Mat-file!");
  ASSERT_EQ(DialogsShown.size(), 3u);
  EXPECT_EQ(DialogsShown[2].Filter.front().second, "*.mat");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(MainWindowTest, BmpButtonSavesTheSlicesOfTheFileChosenLast) {
  // The builder writes a single 3 × 2 slice of six grey bytes.
  TFiffBuilder()
      .Int(2010, 3)
      .Int(2012, 2)
      .Tag(2006, 1, {0, 128, 255, 10, 20, 30})
      .WriteTo(Temp.File("t1.fif"));
  auto form = ShownForm();
  // With no file inspected yet, the log keeps only the six greeting lines.
  QTest::mouseClick(form->ImagesButton(), Qt::LeftButton);  // no file chosen yet: nothing
  EXPECT_EQ(Lines(form->Log()).size(), 6u);
  Answers.push_back({Temp.File("t1.fif")});
  // The file chosen for Inspect is the one the BMP command then saves.
  QTest::mouseClick(form->InspectButton(), Qt::LeftButton);
  QTest::mouseClick(form->ImagesButton(), Qt::RightButton);
  EXPECT_EQ(Lines(form->Log()).back(), "1 images wre saved!");

  // QImage reads the file as a separate check on the hand-decoded tests, and each pixel must come
  // back as equal red, green and blue.
  const QImage image(QString::fromStdString(Temp.File("image001.bmp")));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(3, 2));
  const int grey[2][3] = {{0, 128, 255}, {10, 20, 30}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(image.pixel(c, r), qRgb(grey[r][c], grey[r][c], grey[r][c])) << r << "," << c;
  }
  EXPECT_TRUE(Messages.empty());
}

TEST(FileDialogTest, NameFiltersCarryTheDialogsPatterns) {
  TOpenDialogState dialog;
  dialog.Filter = {{"FIFF files (*.fif *.fif.gz)", "*.fif;*.fif.gz"}, {"all files (*.*)", "*.*"}, {"mesh files", "*.mesh"}};
  // The expected filters show "*.*" becoming "*", patterns separated by ';' coming out
  // space-separated in parentheses, and a description with no parentheses getting them added.
  EXPECT_EQ(NameFilters(dialog),
            QStringList({"FIFF files (*.fif *.fif.gz)", "all files (*)", "mesh files (*.mesh)"}));
}

// The real dialog, answered from inside its own event loop.
TEST(FileDialogTest, ModesFollowTheOptionsAndCancelKeepsTheState) {
  TTempDir temp;
  WriteSmallRecording(temp.File("a.fif"));
  WriteSmallRecording(temp.File("b.fif"));
  TOpenDialogState dialog;
  dialog.Filter = {{"FIFF files (*.fif)", "*.fif"}};
  dialog.Options = TOpenDialogState::ofAllowMultiSelect | TOpenDialogState::ofFileMustExist;
  dialog.FileName = temp.File("a.fif");

  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  // The timer fires inside the modal dialog's own event loop, so the active modal widget is the
  // dialog.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    mode = box->fileMode();
    // Both quoted names are selected at once, which multi-select allows.
    box->selectFile("\"a.fif\" \"b.fif\"");
    static_cast<QDialog*>(box)->accept();
  });
  ASSERT_TRUE(ExecuteFileDialog(nullptr, dialog));
  // Multi-select with must-exist gives ExistingFiles mode.
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(dialog.Files, (std::vector<std::string>{temp.File("a.fif"), temp.File("b.fif")}));
  // FileName becomes the first of the chosen files.
  EXPECT_EQ(dialog.FileName, temp.File("a.fif"));

  // Without multi-select, the mode is ExistingFile.
  dialog.Options = TOpenDialogState::ofFileMustExist;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    mode = box->fileMode();
    box->reject();
  });
  // A reject returns false and leaves Files as the earlier call set them.
  EXPECT_FALSE(ExecuteFileDialog(nullptr, dialog));
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_EQ(dialog.Files.size(), 2u);
}

}  // namespace
}  // namespace quorvel
