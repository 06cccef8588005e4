#pragma once
// TForm1: the main window. A row of seven buttons above the log, and the about
// panel that can be laid over the log. Every command runs inside the
// mouse-down handler of its button; the window is the commands' window
// services.
#include <QWidget>

#include <functional>
#include <string>

#include "app/core/commands.h"
#include "app/core/window_services.h"
#include "app/gui/controls.h"
#include "platform/memory_status.h"

namespace quorvel {

// What the window takes from its surroundings; tests replace any of it.
struct TForm1Environment {
  std::function<QSize()> ScreenSize;                    // default: the primary screen
  std::function<TMemoryStatus()> MemoryStatus;          // default: ReadMemoryStatus
  std::function<void(const QString&)> MessageBox;       // default: a modal box with OK
  std::function<bool(TOpenDialogState&)> FileDialog;    // default: a modal QFileDialog
  std::string MarkerPath = kDeveloperMarkerPath;
};

class TForm1 : public QWidget, public TWindowServices {
 public:
  // Lays out the controls and runs FormCreate.
  explicit TForm1(TForm1Environment environment = {});

  // The MAT writer the commands use; set once Form2 exists.
  TForm2* Form2 = nullptr;

  TMemo* Memo1;
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;
  TBitBtn* BitBtn3;
  TBitBtn* BitBtn4;
  TMemo* Memo2;
  TBitBtn* BitBtn6;
  TBitBtn* BitBtn5;
  TBitBtn* BitBtn7;

  // Handlers.
  void FormCreate();
  void FormCanResize(int outerWidth, int outerHeight);  // the outer size after the change
  void ShowMemoryStatus();
  void BitBtn1MouseDown(const TMouseDown& press);
  void BitBtn2MouseDown(const TMouseDown& press);
  void BitBtn3MouseDown(const TMouseDown& press);
  void BitBtn4MouseDown(const TMouseDown& press);
  void BitBtn5MouseDown(const TMouseDown& press);
  void BitBtn6MouseDown(const TMouseDown& press);
  void BitBtn7MouseDown(const TMouseDown& press);
  void Memo2DblClick();

  // The window's size including the frame the window manager adds.
  QSize OuterSize() const;

  // TWindowServices.
  void AddLogLine(const std::string& line) override;
  void ClearLog() override;
  TOpenDialogState& OpenDialog() override { return OpenDialog1; }
  bool ExecuteOpenDialog() override;
  bool ExecutePrivateDialog(TOpenDialogState& dialog) override;
  void ShowMessage(const std::string& text) override;
  std::string MaxSizeCaption() override;
  bool DeveloperMode() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  std::string GetCaption() override;
  void SetCaption(const std::string& caption) override;

  TOpenDialogState OpenDialog1;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  // Sets the outer size the way a user's resize would, through FormCanResize.
  void SetOuterSize(int width, int height);
  // Runs a handler as the application's default handler would: whatever it
  // throws is shown in a message box and the window carries on.
  void Guarded(const std::function<void()>& handler);
  TForm1Commands Commands();

  TForm1Environment FEnvironment;
};

}  // namespace quorvel
