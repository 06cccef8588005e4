/*
 * Builds the main window: it fills in default environment hooks, places the two text panels and
 * seven buttons at fixed pixel positions, and sends every button press through Guarded to a
 * handler. Most handlers forward to a TForm1Commands made for that call, which calls back into the
 * window through its window-service methods. Those methods reach the screen, the memory readout,
 * the message box and the file dialog only through FEnvironment, so a test that sets these hooks
 * replaces them.
 */
#include "app/gui/form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>

#include "app/core/form1_rules.h"
#include "app/gui/button_faces.h"
#include "app/gui/dialogs.h"
#include "platform/error.h"

namespace quorvel {

namespace {

TBitBtn* ImageButton(QWidget* parent, const QRect& place, const QPixmap& face) {
  auto* button = new TBitBtn(parent);
  button->setGeometry(place);
  button->setIcon(face);
  // The icon size is the face's own size, so each drawn face is shown at its pixel size without
  // scaling.
  button->setIconSize(face.size());
  return button;
}

// The font is fitted to every caption the button can show, so that stepping
// the caption never changes its size.
TBitBtn* CaptionButton(QWidget* parent, const QRect& place, const QStringList& captions, int pixelHeight) {
  auto* button = new TBitBtn(parent);
  button->setGeometry(place);
  // The first caption is the starting text; for the size button that is "300".
  button->setText(captions.front());
  button->setFont(FittedCaptionFont(pixelHeight, captions, place.size()));
  return button;
}

}  // namespace

TForm1::TForm1(TForm1Environment environment) : FEnvironment(std::move(environment)) {
  if (!FEnvironment.ScreenSize) {
    // The lambda asks for the primary screen on every call, so each reading uses the screen that
    // is primary at that moment.
    FEnvironment.ScreenSize = [] { return QGuiApplication::primaryScreen()->size(); };
  }
  if (!FEnvironment.MemoryStatus) FEnvironment.MemoryStatus = ReadMemoryStatus;
  if (!FEnvironment.MessageBox) {
    FEnvironment.MessageBox = [this](const QString& text) { ShowMessageBox(this, text); };
  }
  if (!FEnvironment.FileDialog) {
    FEnvironment.FileDialog = [this](TOpenDialogState& dialog) { return ExecuteFileDialog(this, dialog); };
  }
  setWindowTitle(kForm1Caption);
  // The window's text face is the platform's proportional one at the
  // window's character height of 12 pixels; the caption buttons set their own.
  QFont font = QApplication::font();
  font.setPixelSize(12);
  setFont(font);
  move(kForm1StartLeft, kForm1StartTop);
  resize(kForm1StartSize.Width, kForm1StartSize.Height);
  // Controls must exist before FormCreate, which resizes Memo1 through SetOuterSize and writes the
  // memory status into it.
  CreateControls();
  FormCreate();
}

// Controls are created in tab order, which Qt takes as the focus chain.
void TForm1::CreateControls() {
  Memo1 = new TMemo(this);
  // Memo1, the log, and Memo2, the about panel, share one rectangle; Memo2 starts hidden and is
  // shown over the log.
  Memo1->setGeometry(0, kLogTop, 345, 233);
  BitBtn1 = ImageButton(this, {0, 0, 41, 25}, OpenFolderFace());
  BitBtn2 = ImageButton(this, {280, 0, 33, 25}, RedDiskFace());
  BitBtn3 = ImageButton(this, {40, 0, 65, 25}, FolderArrowDiskFace());
  // The font is fitted to all six captions at a 20-pixel start, so a 41 x 25 face holds whichever
  // one is shown.
  BitBtn4 = CaptionButton(this, {104, 0, 41, 25}, {"300", "20", "50", "100", "200", "400"}, 20);
  Memo2 = new TMemo(this);
  Memo2->setGeometry(0, kLogTop, 345, 233);
  for (const std::string& line : AboutLines()) Memo2->AddLine(QString::fromStdString(line));
  // Puts the cursor at the start so the about panel opens at its first line, not its last.
  Memo2->moveCursor(QTextCursor::Start);
  Memo2->hide();
  BitBtn6 = ImageButton(this, {312, 0, 33, 25}, InfoFace());
  BitBtn5 = CaptionButton(this, {144, 0, 41, 25}, {"BMP"}, 16);
  BitBtn7 = CaptionButton(this, {184, 0, 49, 25}, {"mesh"}, 16);

  BitBtn1->setToolTip("Inspect a file: its summary in the log");
  BitBtn3->setToolTip("Convert FIFF, .bdip, .mesh or .mtg files into MAT-files");
  BitBtn4->setToolTip("Maximum output size in MB (left: larger, right: smaller)");
  BitBtn5->setToolTip("BMP: save the MRI slices of the last chosen FIFF file as images");
  BitBtn7->setToolTip("Mesh: convert a mesh file into a MAT-file");
  BitBtn2->setToolTip("Convert from disk: for raw files too large to load");
  BitBtn6->setToolTip("About Quorvel (double-click the panel to hide it)");

  const auto bind = [this](TBitBtn* button, void (TForm1::*handler)(const TMouseDown&)) {
    button->OnMouseDown = [this, handler](const TMouseDown& press) {
      // Each handler runs inside Guarded, so an exception from a command becomes a message box
      // instead of leaving the Qt event handler.
      Guarded([&] { (this->*handler)(press); });
    };
  };
  bind(BitBtn1, &TForm1::BitBtn1MouseDown);
  bind(BitBtn2, &TForm1::BitBtn2MouseDown);
  bind(BitBtn3, &TForm1::BitBtn3MouseDown);
  bind(BitBtn4, &TForm1::BitBtn4MouseDown);
  bind(BitBtn5, &TForm1::BitBtn5MouseDown);
  bind(BitBtn6, &TForm1::BitBtn6MouseDown);
  bind(BitBtn7, &TForm1::BitBtn7MouseDown);
  Memo2->OnDblClick = [this] { Guarded([this] { Memo2DblClick(); }); };
}

void TForm1::FormCreate() {
  const QSize screen = FEnvironment.ScreenSize();
  // The two tests are independent: on a 1024 x 768 screen the window grows 60 pixels wider and 60
  // pixels shorter.
  if (screen.width() <= 1024) SetOuterSize(OuterSize().width() + 60, OuterSize().height());
  if (screen.height() <= 768) SetOuterSize(OuterSize().width(), OuterSize().height() - 60);
  ShowMemoryStatus();
}

void TForm1::ShowMemoryStatus() {
  for (const std::string& line : MemoryStatusLines(FEnvironment.MemoryStatus())) AddLogLine(line);
}

QSize TForm1::OuterSize() const { return frameGeometry().size(); }

void TForm1::SetOuterSize(int width, int height) {
  // The frame is outer size minus client size; resize takes the client size, so the frame is taken
  // off the requested outer size.
  const QSize frame = OuterSize() - size();
  resize(width - frame.width(), height - frame.height());
  // A hidden window gets its resize event only when it is shown.
  if (!isVisible()) FormCanResize(width, height);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The event that shows a window changes no size: the controls keep their
  // places.
  if (!event->oldSize().isValid()) return;
  const QSize frame = OuterSize() - size();
  // The event gives the client size; the frame is added back because FormCanResize takes the outer
  // size.
  FormCanResize(event->size().width() + frame.width(), event->size().height() + frame.height());
}

// The log (and the about panel over it) fills the window at its new size.
void TForm1::FormCanResize(int outerWidth, int outerHeight) {
  const QSize frame = OuterSize() - size();
  const TWindowSize log =
      LogSizeFor({outerWidth, outerHeight}, {outerWidth - frame.width(), outerHeight - frame.height()});
  Memo1->resize(log.Width, log.Height);
  // The about panel follows the log so that it keeps covering the log exactly.
  Memo2->resize(Memo1->size());
}

void TForm1::BitBtn1MouseDown(const TMouseDown& press) {
  Commands().BitBtn1MouseDown(press.Held(Qt::RightButton), press.Shift);
}

void TForm1::BitBtn2MouseDown(const TMouseDown&) { Commands().ConvertFromDisk(); }

void TForm1::BitBtn3MouseDown(const TMouseDown&) { Commands().ConvertFiles(); }

void TForm1::BitBtn4MouseDown(const TMouseDown& press) {
  // The next value comes from the current caption and the held buttons; the new caption is also
  // the size MaxSizeCaption reports.
  const std::string next =
      NextMaxSize(MaxSizeCaption(), press.Held(Qt::LeftButton), press.Held(Qt::RightButton));
  BitBtn4->setText(QString::fromStdString(next));
}

void TForm1::BitBtn5MouseDown(const TMouseDown&) { Commands().BitBtn5MouseDown(); }

void TForm1::BitBtn6MouseDown(const TMouseDown&) {
  // Each press toggles the panel; when shown, it takes the log's current rectangle and is raised
  // above it.
  const bool show = Memo2->isHidden();
  Memo2->setVisible(show);
  if (show) {
    Memo2->setGeometry(Memo1->geometry());
    Memo2->raise();
  }
}

void TForm1::BitBtn7MouseDown(const TMouseDown&) { Commands().ConvertMesh(); }

void TForm1::Memo2DblClick() { Memo2->hide(); }

void TForm1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    // Exceptions derived from std::exception show their own text, and anything else shows a fixed
    // sentence.
    FEnvironment.MessageBox(QString::fromStdString(e.what()));
  } catch (...) {
    FEnvironment.MessageBox("An unexpected error stopped the command.");
  }
}

TForm1Commands TForm1::Commands() {
  // Until Form2 is set, every command fails here with a TError, which Guarded shows in a message
  // box; otherwise a new TForm1Commands is made for each call.
  if (Form2 == nullptr) throw TError("the MAT-file writer is not ready");
  return TForm1Commands(*this, *Form2);
}

void TForm1::AddLogLine(const std::string& line) { Memo1->AddLine(QString::fromStdString(line)); }

void TForm1::ClearLog() { Memo1->Clear(); }

// The shared state OpenDialog1 is passed, so whatever one command leaves in it is there for the
// next.
bool TForm1::ExecuteOpenDialog() { return FEnvironment.FileDialog(OpenDialog1); }

bool TForm1::ExecutePrivateDialog(TOpenDialogState& dialog) { return FEnvironment.FileDialog(dialog); }

void TForm1::ShowMessage(const std::string& text) { FEnvironment.MessageBox(QString::fromStdString(text)); }

std::string TForm1::MaxSizeCaption() { return BitBtn4->text().toStdString(); }

// The marker is tested on every call, so creating or removing it while the window is open takes
// effect on the next command.
bool TForm1::DeveloperMode() { return DeveloperMarkerExists(FEnvironment.MarkerPath); }

int TForm1::ScreenWidth() { return FEnvironment.ScreenSize().width(); }

int TForm1::ScreenHeight() { return FEnvironment.ScreenSize().height(); }

std::string TForm1::GetCaption() { return windowTitle().toStdString(); }

// A command runs inside a mouse-down event; the caption must still be seen to
// change, so pending paints are done here, without taking any user input.
void TForm1::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quorvel
