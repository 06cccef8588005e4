/*
 * Builds the main window: a row of press buttons above a log panel, with an about panel that sits
 * at the log's place and is shown over it on demand. The constructor fills each empty environment
 * hook with a default (primary screen, memory reading, modal message box, file dialog). It then
 * sets the font, position and size, creates the controls, and finally adapts the size to the
 * screen and writes the memory status into the log. Every button press and the panel's
 * double-click run through Guarded, so a throwing command ends in a message box. Each press builds
 * a fresh TWindowCommands over this window and FWriter, while FOpenDialog and FMaxSize keep state
 * between commands; every resize ends in FitLogToClient.
 */
#include "app/gui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

#include "app/core/main_window_rules.h"
#include "app/gui/button_faces.h"
#include "app/gui/dialogs.h"
#include "platform/error.h"

namespace quorvel {

namespace {

// The fewest lines of the log the smallest window still shows.
constexpr int kMinimumLogLines = 3;

// The icon size is the pixmap's own size, so the face is drawn unscaled inside the given
// rectangle.
TPressButton* ImageButton(QWidget* parent, const QRect& place, const QPixmap& face) {
  auto* button = new TPressButton(parent);
  button->setGeometry(place);
  button->setIcon(face);
  button->setIconSize(face.size());
  return button;
}

// The font is fitted to every caption the button can show, so that stepping
// the caption never changes its size.
TPressButton* CaptionButton(QWidget* parent, const QRect& place, const QStringList& captions, int pixelHeight) {
  auto* button = new TPressButton(parent);
  button->setGeometry(place);
  button->setText(captions.front());
  // The first caption is shown at start; the font is fitted against all of them.
  button->setFont(FittedCaptionFont(pixelHeight, captions, place.size()));
  return button;
}

}  // namespace

TMainWindow::TMainWindow(TMainWindowEnvironment environment) : FEnvironment(std::move(environment)) {
  // Only empty hooks get a default, so a function handed in by a test is kept as given.
  if (!FEnvironment.ScreenSize) {
    FEnvironment.ScreenSize = [] { return QGuiApplication::primaryScreen()->size(); };
  }
  if (!FEnvironment.MemoryStatus) FEnvironment.MemoryStatus = ReadMemoryStatus;
  if (!FEnvironment.MessageBox) {
    // These lambdas capture this and are stored in FEnvironment, which the window owns, so they
    // never outlive it.
    FEnvironment.MessageBox = [this](const QString& text) { ShowMessageBox(this, text); };
  }
  if (!FEnvironment.FileDialog) {
    FEnvironment.FileDialog = [this](TOpenDialogState& dialog) { return ExecuteFileDialog(this, dialog); };
  }
  setWindowTitle(kMainWindowCaption);
  setWindowIcon(AppIcon());
  // The window's text face is the platform's proportional one at the
  // window's character height of 12 pixels; the caption buttons set their own.
  QFont font = QApplication::font();
  font.setPixelSize(12);
  setFont(font);
  move(kMainWindowStartLeft, kMainWindowStartTop);
  resize(kMainWindowStartSize.Width, kMainWindowStartSize.Height);
  // Must precede FitToScreenAndGreet: that path reaches FitLogToClient and AddLogLine, which use
  // FLog and FAboutPanel.
  CreateControls();
  FitToScreenAndGreet();
}

// Controls are created in tab order, which Qt takes as the focus chain.
void TMainWindow::CreateControls() {
  FLog = new TTextPanel(this);
  FLog->move(0, kLogTop);  // sized to the window by FitLogToClient
  // The rectangles overlap by one pixel: inspect spans x 0..40, convert 40..104, max size
  // 104..144, images 144..184, mesh 184..232, then a gap before disk 280..312 and about 312..344.
  // Creation order, and so the focus chain, is inspect, disk, convert, max size, about panel,
  // about, images, mesh.
  FInspectButton = ImageButton(this, {0, 0, 41, 25}, OpenFolderFace());
  FDiskButton = ImageButton(this, {280, 0, 33, 25}, RedDiskFace());
  FConvertButton = ImageButton(this, {40, 0, 65, 25}, FolderArrowDiskFace());
  QStringList sizes;
  for (const std::string& caption : MaxSizeCaptions()) sizes << QString::fromStdString(caption);
  FMaxSizeButton = CaptionButton(this, {104, 0, 41, 25}, sizes, 20);
  FAboutPanel = new TTextPanel(this);
  FAboutPanel->move(0, kLogTop);
  for (const std::string& line : AboutLines()) FAboutPanel->AddLine(QString::fromStdString(line));
  // Opening the panel then shows the top of the about text.
  FAboutPanel->moveCursor(QTextCursor::Start);
  // Starts hidden; AboutPressed toggles it.
  FAboutPanel->hide();
  FAboutButton = ImageButton(this, {312, 0, 33, 25}, InfoFace());
  FImagesButton = CaptionButton(this, {144, 0, 41, 25}, {"BMP"}, 16);
  FMeshButton = CaptionButton(this, {184, 0, 49, 25}, {"mesh"}, 16);

  FInspectButton->setToolTip("Inspect a file: its summary in the log");
  FConvertButton->setToolTip("Convert FIFF, .bdip, .mesh or .mtg files into MAT-files");
  FMaxSizeButton->setToolTip("Maximum output size in MB (left: larger, right: smaller)");
  FImagesButton->setToolTip("BMP: save the MRI slices of the last chosen FIFF file as images");
  FMeshButton->setToolTip("Mesh: convert a mesh file into a MAT-file");
  FDiskButton->setToolTip("Convert from disk: for raw files too large to load");
  FAboutButton->setToolTip("About Quorvel (double-click the panel to hide it)");
  // Handlers are bound only after every control exists. FitLogToClient is called with size()
  // because no resize event arrives before the window is shown.
  BindHandlers();
  SetMinimumSizeForControls();
  FitLogToClient(size());
}

void TMainWindow::BindHandlers() {
  const auto bind = [this](TPressButton* button, void (TMainWindow::*handler)(const TMouseDown&)) {
    button->SetMouseDownHandler([this, handler](const TMouseDown& press) {
      // press is captured by reference, which holds because Guarded runs the handler before
      // returning.
      Guarded([&] { (this->*handler)(press); });
    });
  };
  bind(FInspectButton, &TMainWindow::InspectPressed);
  bind(FDiskButton, &TMainWindow::DiskPressed);
  bind(FConvertButton, &TMainWindow::ConvertPressed);
  bind(FMaxSizeButton, &TMainWindow::MaxSizePressed);
  bind(FImagesButton, &TMainWindow::ImagesPressed);
  bind(FAboutButton, &TMainWindow::AboutPressed);
  bind(FMeshButton, &TMainWindow::MeshPressed);
  FAboutPanel->SetDoubleClickHandler([this] { Guarded([this] { AboutPanelDoubleClicked(); }); });
}

// The client area holds the button row above the log's smallest height.
void TMainWindow::SetMinimumSizeForControls() {
  QRect buttons;
  for (const QWidget* button : {FInspectButton, FConvertButton, FMaxSizeButton, FImagesButton, FMeshButton,
                                FDiskButton, FAboutButton}) {
    // The union of the button rectangles; with the about button at {312, 0, 33, 25} it ends at
    // right() 344 and bottom() 24.
    buttons |= button->geometry();
  }
  // For example, a line spacing of 15, a frame width of 1 and a document margin of 4 give 3*15 + 2
  // + 8 = 55 pixels.
  const int log_height = kMinimumLogLines * FLog->fontMetrics().lineSpacing() + 2 * FLog->frameWidth() +
                         2 * static_cast<int>(FLog->document()->documentMargin());
  // QRect's right() and bottom() are inclusive, hence the +1: width 345, and height the larger of
  // 25 and the log's minimum plus kLogTop.
  setMinimumSize(buttons.right() + 1, std::max(buttons.bottom() + 1, log_height + kLogTop));
}

void TMainWindow::FitToScreenAndGreet() {
  const QSize screen = FEnvironment.ScreenSize();
  // The two checks are independent; the height check reads OuterSize after the width change may
  // have applied.
  if (screen.width() <= 1024) SetOuterSize(OuterSize().width() + 60, OuterSize().height());
  if (screen.height() <= 768) SetOuterSize(OuterSize().width(), OuterSize().height() - 60);
  ShowMemoryStatus();
}

void TMainWindow::ShowMemoryStatus() {
  for (const std::string& line : MemoryStatusLines(FEnvironment.MemoryStatus())) AddLogLine(line);
}

QSize TMainWindow::OuterSize() const { return frameGeometry().size(); }

void TMainWindow::SetOuterSize(int width, int height) {
  // The frame's extra width and height turn the wanted outer size into a client size for resize.
  const QSize frame = OuterSize() - size();
  resize(width - frame.width(), height - frame.height());
  // A hidden window gets its resize event only when it is shown.
  if (!isVisible()) FitLogToClient(size());
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitLogToClient(event->size());
}

// The log (and the about panel over it) fills the window below the buttons.
void TMainWindow::FitLogToClient(const QSize& client) {
  const TWindowSize log = LogSizeFor({client.width(), client.height()});
  FLog->resize(log.Width, log.Height);
  // Matching the log's size keeps the panel covering the log exactly.
  FAboutPanel->resize(FLog->size());
}

void TMainWindow::InspectPressed(const TMouseDown& press) {
  Commands().Inspect(press.Held(Qt::RightButton), press.Shift);
}

void TMainWindow::DiskPressed(const TMouseDown&) { Commands().ConvertFromDisk(); }

void TMainWindow::ConvertPressed(const TMouseDown&) { Commands().Convert(); }

void TMainWindow::MaxSizePressed(const TMouseDown& press) {
  // Both held buttons are passed; the tooltip gives left as larger and right as smaller.
  FMaxSize = NextMaxSize(FMaxSize, press.Held(Qt::LeftButton), press.Held(Qt::RightButton));
  // The button keeps its size because its font was fitted to all captions.
  FMaxSizeButton->setText(QString::fromStdString(FMaxSize.Text()));
}

void TMainWindow::ImagesPressed(const TMouseDown&) { Commands().SaveImages(); }

void TMainWindow::AboutPressed(const TMouseDown&) {
  const bool show = FAboutPanel->isHidden();
  FAboutPanel->setVisible(show);
  if (show) {
    // The log's geometry is copied on each showing, since the window may have been resized while
    // the panel was hidden.
    FAboutPanel->setGeometry(FLog->geometry());
    FAboutPanel->raise();
  }
}

void TMainWindow::MeshPressed(const TMouseDown&) { Commands().ConvertMesh(); }

void TMainWindow::AboutPanelDoubleClicked() { FAboutPanel->hide(); }

void TMainWindow::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    // A std::exception shows its what() text; anything else thrown shows the fixed message below.
    FEnvironment.MessageBox(QString::fromStdString(e.what()));
  } catch (...) {
    FEnvironment.MessageBox("An unexpected error stopped the command.");
  }
}

TWindowCommands TMainWindow::Commands() {
  // A new command object per press; state that must survive between commands lives in the window
  // and in FWriter.
  return TWindowCommands(*this, FWriter);
}

void TMainWindow::AddLogLine(const std::string& line) { FLog->AddLine(QString::fromStdString(line)); }

void TMainWindow::ClearLog() { FLog->Clear(); }

bool TMainWindow::ExecuteOpenDialog() { return FEnvironment.FileDialog(FOpenDialog); }

// The caller's own dialog state is used, so FOpenDialog is left untouched.
bool TMainWindow::ExecutePrivateDialog(TOpenDialogState& dialog) { return FEnvironment.FileDialog(dialog); }

void TMainWindow::ShowMessage(const std::string& text) { FEnvironment.MessageBox(QString::fromStdString(text)); }


// The marker is checked on every call, with no caching.
bool TMainWindow::DeveloperMode() { return DeveloperMarkerExists(FEnvironment.MarkerPath); }

// The environment is asked each time, so a replaced ScreenSize hook is always honoured.
int TMainWindow::ScreenWidth() { return FEnvironment.ScreenSize().width(); }

int TMainWindow::ScreenHeight() { return FEnvironment.ScreenSize().height(); }

std::string TMainWindow::GetCaption() { return windowTitle().toStdString(); }

// A command runs inside a mouse-down event; the caption must still be seen to
// change, so pending paints are done here, without taking any user input.
void TMainWindow::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quorvel
