#pragma once
// The window's controls with the events its handlers need: buttons that act
// on a mouse button going down (never on a click or a key), and a text box
// that reports double clicks.
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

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
  std::function<void(const TMouseDown&)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TTextPanel : public QPlainTextEdit {
 public:
  explicit TTextPanel(QWidget* parent);

  std::function<void()> OnDblClick;

  // The log's operations: a line at the end (the first line of an empty log
  // replaces nothing, so an empty first line counts), and clearing.
  void AddLine(const QString& line);
  void Clear();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool FHasLines = false;
};

}  // namespace quorvel
