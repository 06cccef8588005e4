#pragma once
// Window services for tests: the log is a list of lines, the dialog answers
// with a scripted selection (or cancels), message boxes are recorded.
#include <deque>
#include <string>
#include <vector>

#include "app/core/main_window_rules.h"
#include "app/core/window_services.h"

namespace quorvel::test {

class TScriptedWindow : public TWindowServices {
 public:
  std::vector<std::string> Log;
  std::vector<std::string> Messages;
  // Each Execute takes the next answer; an empty answer (or none) cancels.
  std::deque<std::vector<std::string>> DialogAnswers;
  // Dialog states seen at each Execute (filter and options as set by the command).
  std::vector<TOpenDialogState> DialogsShown;
  std::string Caption = kMainWindowCaption;
  std::vector<std::string> CaptionHistory;
  TMaxOutputSize Size = TMaxOutputSize::Default();
  bool Developer = false;
  int Width = 1280, Height = 1024;
  TOpenDialogState Dialog;

  void AddLogLine(const std::string& line) override { Log.push_back(line); }
  void ClearLog() override { Log.clear(); }
  TOpenDialogState& OpenDialog() override { return Dialog; }
  bool ExecuteOpenDialog() override {
    DialogsShown.push_back(Dialog);
    if (DialogAnswers.empty()) return false;
    std::vector<std::string> answer = DialogAnswers.front();
    DialogAnswers.pop_front();
    if (answer.empty()) return false;
    Dialog.Files = answer;
    Dialog.FileName = answer.front();
    return true;
  }
  // Answers of the commands' own dialogs; an empty answer (or none) cancels.
  std::deque<std::string> PrivateAnswers;
  std::vector<TOpenDialogState> PrivateDialogsShown;
  bool ExecutePrivateDialog(TOpenDialogState& dialog) override {
    PrivateDialogsShown.push_back(dialog);
    if (PrivateAnswers.empty()) return false;
    std::string answer = PrivateAnswers.front();
    PrivateAnswers.pop_front();
    if (answer.empty()) return false;
    dialog.Files = {answer};
    dialog.FileName = answer;
    return true;
  }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  TMaxOutputSize MaxSize() override { return Size; }
  bool DeveloperMode() override { return Developer; }
  int ScreenWidth() override { return Width; }
  int ScreenHeight() override { return Height; }
  std::string GetCaption() override { return Caption; }
  void SetCaption(const std::string& caption) override {
    Caption = caption;
    CaptionHistory.push_back(caption);
  }
};

}  // namespace quorvel::test
