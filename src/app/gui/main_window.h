#pragma once
// TMainWindow: the main window. A row of seven buttons above the log, and the about
// panel that can be laid over the log. Every command runs inside the
// mouse-down handler of its button; the window is the commands' window
// services.
#include <QWidget>

#include <functional>
#include <string>

#include "app/core/commands.h"
#include "app/core/window_services.h"
#include "app/gui/controls.h"
#include "matfile/mat_writer.h"
#include "platform/memory_status.h"

namespace quorvel {

// What the window takes from its surroundings; tests replace any of it.
struct TMainWindowEnvironment {
  std::function<QSize()> ScreenSize;                    // default: the primary screen
  std::function<TMemoryStatus()> MemoryStatus;          // default: ReadMemoryStatus
  std::function<void(const QString&)> MessageBox;       // default: a modal box with OK
  std::function<bool(TOpenDialogState&)> FileDialog;    // default: a modal QFileDialog
  std::string MarkerPath = kDeveloperMarkerPath;
};

class TMainWindow : public QWidget, public TWindowServices {
 public:
  // Lays out the controls and runs FitToScreenAndGreet.
  explicit TMainWindow(TMainWindowEnvironment environment = {});

  // The controls.
  TTextPanel* Log() const { return FLog; }
  TTextPanel* AboutPanel() const { return FAboutPanel; }
  TPressButton* InspectButton() const { return FInspectButton; }
  TPressButton* ConvertButton() const { return FConvertButton; }
  TPressButton* MaxSizeButton() const { return FMaxSizeButton; }
  TPressButton* ImagesButton() const { return FImagesButton; }
  TPressButton* MeshButton() const { return FMeshButton; }
  TPressButton* DiskButton() const { return FDiskButton; }
  TPressButton* AboutButton() const { return FAboutButton; }

  // Handlers.
  void FitToScreenAndGreet();
  void FitLogToClient(const QSize& client);  // the client size after the change
  void ShowMemoryStatus();
  void InspectPressed(const TMouseDown& press);
  void DiskPressed(const TMouseDown& press);
  void ConvertPressed(const TMouseDown& press);
  void MaxSizePressed(const TMouseDown& press);
  void ImagesPressed(const TMouseDown& press);
  void AboutPressed(const TMouseDown& press);
  void MeshPressed(const TMouseDown& press);
  void AboutPanelDoubleClicked();

  // The window's size including the frame the window manager adds.
  QSize OuterSize() const;

  // TWindowServices.
  void AddLogLine(const std::string& line) override;
  void ClearLog() override;
  TOpenDialogState& OpenDialog() override { return FOpenDialog; }
  bool ExecuteOpenDialog() override;
  bool ExecutePrivateDialog(TOpenDialogState& dialog) override;
  void ShowMessage(const std::string& text) override;
  TMaxOutputSize MaxSize() override { return FMaxSize; }
  bool DeveloperMode() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  std::string GetCaption() override;
  void SetCaption(const std::string& caption) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void BindHandlers();
  // The smallest size keeps every button whole and a few lines of the log.
  void SetMinimumSizeForControls();
  // Sets the outer size the way a user's resize would, through FitLogToClient.
  void SetOuterSize(int width, int height);
  // Runs a handler as the application's default handler would: whatever it
  // throws stops the command and is shown in a message box; the window
  // carries on.
  void Guarded(const std::function<void()>& handler);
  TWindowCommands Commands();

  TMainWindowEnvironment FEnvironment;
  // The MAT-files of the commands are written through it.
  TMatWriter FWriter;
  // The open dialog shared by the commands, kept between them.
  TOpenDialogState FOpenDialog;

  TTextPanel* FLog = nullptr;
  TPressButton* FInspectButton = nullptr;
  TPressButton* FDiskButton = nullptr;
  TPressButton* FConvertButton = nullptr;
  TPressButton* FMaxSizeButton = nullptr;
  TMaxOutputSize FMaxSize = TMaxOutputSize::Default();
  TTextPanel* FAboutPanel = nullptr;
  TPressButton* FAboutButton = nullptr;
  TPressButton* FImagesButton = nullptr;
  TPressButton* FMeshButton = nullptr;
};

}  // namespace quorvel
