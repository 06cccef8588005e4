#include "app/gui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>

#include "app/core/main_window_rules.h"
#include "app/gui/button_faces.h"
#include "app/gui/dialogs.h"
#include "platform/error.h"

namespace quorvel {

namespace {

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
  button->setFont(FittedCaptionFont(pixelHeight, captions, place.size()));
  return button;
}

}  // namespace

TMainWindow::TMainWindow(TMainWindowEnvironment environment) : FEnvironment(std::move(environment)) {
  if (!FEnvironment.ScreenSize) {
    FEnvironment.ScreenSize = [] { return QGuiApplication::primaryScreen()->size(); };
  }
  if (!FEnvironment.MemoryStatus) FEnvironment.MemoryStatus = ReadMemoryStatus;
  if (!FEnvironment.MessageBox) {
    FEnvironment.MessageBox = [this](const QString& text) { ShowMessageBox(this, text); };
  }
  if (!FEnvironment.FileDialog) {
    FEnvironment.FileDialog = [this](TOpenDialogState& dialog) { return ExecuteFileDialog(this, dialog); };
  }
  setWindowTitle(kMainWindowCaption);
  // The window's text face is the platform's proportional one at the
  // window's character height of 12 pixels; the caption buttons set their own.
  QFont font = QApplication::font();
  font.setPixelSize(12);
  setFont(font);
  move(kMainWindowStartLeft, kMainWindowStartTop);
  resize(kMainWindowStartSize.Width, kMainWindowStartSize.Height);
  CreateControls();
  FitToScreenAndGreet();
}

// Controls are created in tab order, which Qt takes as the focus chain.
void TMainWindow::CreateControls() {
  Log = new TTextPanel(this);
  Log->setGeometry(0, kLogTop, 345, 233);
  InspectButton = ImageButton(this, {0, 0, 41, 25}, OpenFolderFace());
  DiskButton = ImageButton(this, {280, 0, 33, 25}, RedDiskFace());
  ConvertButton = ImageButton(this, {40, 0, 65, 25}, FolderArrowDiskFace());
  MaxSizeButton = CaptionButton(this, {104, 0, 41, 25}, {"300", "20", "50", "100", "200", "400"}, 20);
  AboutPanel = new TTextPanel(this);
  AboutPanel->setGeometry(0, kLogTop, 345, 233);
  for (const std::string& line : AboutLines()) AboutPanel->AddLine(QString::fromStdString(line));
  AboutPanel->moveCursor(QTextCursor::Start);
  AboutPanel->hide();
  AboutButton = ImageButton(this, {312, 0, 33, 25}, InfoFace());
  ImagesButton = CaptionButton(this, {144, 0, 41, 25}, {"BMP"}, 16);
  MeshButton = CaptionButton(this, {184, 0, 49, 25}, {"mesh"}, 16);

  InspectButton->setToolTip("Inspect a file: its summary in the log");
  ConvertButton->setToolTip("Convert FIFF, .bdip, .mesh or .mtg files into MAT-files");
  MaxSizeButton->setToolTip("Maximum output size in MB (left: larger, right: smaller)");
  ImagesButton->setToolTip("BMP: save the MRI slices of the last chosen FIFF file as images");
  MeshButton->setToolTip("Mesh: convert a mesh file into a MAT-file");
  DiskButton->setToolTip("Convert from disk: for raw files too large to load");
  AboutButton->setToolTip("About Quorvel (double-click the panel to hide it)");

  const auto bind = [this](TPressButton* button, void (TMainWindow::*handler)(const TMouseDown&)) {
    button->OnMouseDown = [this, handler](const TMouseDown& press) {
      Guarded([&] { (this->*handler)(press); });
    };
  };
  bind(InspectButton, &TMainWindow::InspectPressed);
  bind(DiskButton, &TMainWindow::DiskPressed);
  bind(ConvertButton, &TMainWindow::ConvertPressed);
  bind(MaxSizeButton, &TMainWindow::MaxSizePressed);
  bind(ImagesButton, &TMainWindow::ImagesPressed);
  bind(AboutButton, &TMainWindow::AboutPressed);
  bind(MeshButton, &TMainWindow::MeshPressed);
  AboutPanel->OnDblClick = [this] { Guarded([this] { AboutPanelDoubleClicked(); }); };
}

void TMainWindow::FitToScreenAndGreet() {
  const QSize screen = FEnvironment.ScreenSize();
  if (screen.width() <= 1024) SetOuterSize(OuterSize().width() + 60, OuterSize().height());
  if (screen.height() <= 768) SetOuterSize(OuterSize().width(), OuterSize().height() - 60);
  ShowMemoryStatus();
}

void TMainWindow::ShowMemoryStatus() {
  for (const std::string& line : MemoryStatusLines(FEnvironment.MemoryStatus())) AddLogLine(line);
}

QSize TMainWindow::OuterSize() const { return frameGeometry().size(); }

void TMainWindow::SetOuterSize(int width, int height) {
  const QSize frame = OuterSize() - size();
  resize(width - frame.width(), height - frame.height());
  // A hidden window gets its resize event only when it is shown.
  if (!isVisible()) FitLogToSize(width, height);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The event that shows a window changes no size: the controls keep their
  // places.
  if (!event->oldSize().isValid()) return;
  const QSize frame = OuterSize() - size();
  FitLogToSize(event->size().width() + frame.width(), event->size().height() + frame.height());
}

// The log (and the about panel over it) fills the window at its new size.
void TMainWindow::FitLogToSize(int outerWidth, int outerHeight) {
  const QSize frame = OuterSize() - size();
  const TWindowSize log =
      LogSizeFor({outerWidth, outerHeight}, {outerWidth - frame.width(), outerHeight - frame.height()});
  Log->resize(log.Width, log.Height);
  AboutPanel->resize(Log->size());
}

void TMainWindow::InspectPressed(const TMouseDown& press) {
  Commands().Inspect(press.Held(Qt::RightButton), press.Shift);
}

void TMainWindow::DiskPressed(const TMouseDown&) { Commands().ConvertFromDisk(); }

void TMainWindow::ConvertPressed(const TMouseDown&) { Commands().Convert(); }

void TMainWindow::MaxSizePressed(const TMouseDown& press) {
  const std::string next =
      NextMaxSize(MaxSizeCaption(), press.Held(Qt::LeftButton), press.Held(Qt::RightButton));
  MaxSizeButton->setText(QString::fromStdString(next));
}

void TMainWindow::ImagesPressed(const TMouseDown&) { Commands().SaveImages(); }

void TMainWindow::AboutPressed(const TMouseDown&) {
  const bool show = AboutPanel->isHidden();
  AboutPanel->setVisible(show);
  if (show) {
    AboutPanel->setGeometry(Log->geometry());
    AboutPanel->raise();
  }
}

void TMainWindow::MeshPressed(const TMouseDown&) { Commands().ConvertMesh(); }

void TMainWindow::AboutPanelDoubleClicked() { AboutPanel->hide(); }

void TMainWindow::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    FEnvironment.MessageBox(QString::fromStdString(e.what()));
  } catch (...) {
    FEnvironment.MessageBox("An unexpected error stopped the command.");
  }
}

TWindowCommands TMainWindow::Commands() {
  return TWindowCommands(*this, FWriter);
}

void TMainWindow::AddLogLine(const std::string& line) { Log->AddLine(QString::fromStdString(line)); }

void TMainWindow::ClearLog() { Log->Clear(); }

bool TMainWindow::ExecuteOpenDialog() { return FEnvironment.FileDialog(OpenDialog1); }

bool TMainWindow::ExecutePrivateDialog(TOpenDialogState& dialog) { return FEnvironment.FileDialog(dialog); }

void TMainWindow::ShowMessage(const std::string& text) { FEnvironment.MessageBox(QString::fromStdString(text)); }

std::string TMainWindow::MaxSizeCaption() { return MaxSizeButton->text().toStdString(); }

bool TMainWindow::DeveloperMode() { return DeveloperMarkerExists(FEnvironment.MarkerPath); }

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
