#include "app/gui/controls.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTextCursor>

namespace quorvel {

TPressButton::TPressButton(QWidget* parent) : QPushButton(parent) {}

void TPressButton::mousePressEvent(QMouseEvent* event) {
  // The pressed look first, so the button shows down while its command runs.
  QPushButton::mousePressEvent(event);
  if (FOnMouseDown) FOnMouseDown({event->buttons(), event->modifiers().testFlag(Qt::ShiftModifier)});
  event->accept();  // the base ignores buttons other than the left one
  // A command that opened a dialog has taken the release away from the button;
  // left alone it would stay drawn down.
  if (isDown() && QGuiApplication::mouseButtons() == Qt::NoButton) setDown(false);
}

TTextPanel::TTextPanel(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Only the commands write here; the keyboard still selects (Ctrl+A) and
  // copies.
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Tab moves to the next control, as in the other controls of the window.
  setTabChangesFocus(true);
}

void TTextPanel::AddLine(const QString& line) {
  // appendPlainText writes into the empty first line of an empty text; when
  // that empty line is itself a line of the log, the new one goes after it.
  if (FHasLines && document()->isEmpty()) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
  } else {
    appendPlainText(line);
  }
  FHasLines = true;
}

void TTextPanel::Clear() {
  clear();
  FHasLines = false;
}

void TTextPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (FOnDoubleClick) FOnDoubleClick();
}

}  // namespace quorvel
