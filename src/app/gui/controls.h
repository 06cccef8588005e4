#pragma once
// The window's controls with the events its handlers need: buttons that act
// on a mouse button going down (never on a click or a key), and a text box
// that reports double clicks.
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <utility>

namespace quorvel {

// A mouse press as the handlers see it: the buttons held and whether Shift is.
struct TMouseDown {
  Qt::MouseButtons Buttons;
  bool Shift = false;
  bool Held(Qt::MouseButton button) const { return Buttons.testFlag(button); }
};

class TPressButton : public QPushButton {
 public:
  explicit TPressButton(QWidget* parent);

  // Runs on every mouse button going down over the button. Keyboard
  // activation only emits clicked(), which nothing is connected to.
  void SetMouseDownHandler(std::function<void(const TMouseDown&)> handler) { FOnMouseDown = std::move(handler); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(const TMouseDown&)> FOnMouseDown;
};

// The log and the about panel: read-only for the user, who may still select
// and copy their text.
class TTextPanel : public QPlainTextEdit {
 public:
  explicit TTextPanel(QWidget* parent);

  void SetDoubleClickHandler(std::function<void()> handler) { FOnDoubleClick = std::move(handler); }

  // The log's operations: a line at the end (the first line of an empty log
  // replaces nothing, so an empty first line counts), and clearing.
  void AddLine(const QString& line);
  void Clear();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::function<void()> FOnDoubleClick;
  bool FHasLines = false;
};

}  // namespace quorvel
