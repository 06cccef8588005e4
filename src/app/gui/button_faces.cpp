#include "app/gui/button_faces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvel {

namespace {

QPixmap Blank(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A yellow folder whose top-left corner is at x; open when its front flap
// leans to the right.
void DrawFolder(QPainter& p, int x, bool open) {
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(224, 176, 32));
  p.drawPolygon(QPolygon({{x + 1, 3}, {x + 6, 3}, {x + 8, 5}, {x + 15, 5}, {x + 15, 16}, {x + 1, 16}}));
  p.setBrush(QColor(255, 224, 96));
  if (open) {
    p.drawPolygon(QPolygon({{x + 4, 8}, {x + 21, 8}, {x + 17, 16}, {x + 1, 16}}));
  } else {
    p.drawRect(x + 1, 7, 14, 9);
  }
}

// A floppy disk of 16 x 16 at x, body in colour.
void DrawDisk(QPainter& p, int x, const QColor& colour) {
  p.setPen(colour.darker(180));
  p.setBrush(colour);
  p.drawPolygon(QPolygon({{x + 1, 1}, {x + 14, 1}, {x + 16, 3}, {x + 16, 16}, {x + 1, 16}}));
  p.setBrush(QColor(224, 224, 224));  // label
  p.drawRect(x + 4, 1, 8, 5);
  p.setBrush(Qt::white);              // shutter
  p.drawRect(x + 4, 10, 9, 6);
  p.setBrush(colour.darker(180));
  p.drawRect(x + 9, 2, 2, 3);
}

}  // namespace

QPixmap OpenFolderFace() {
  QPixmap pixmap = Blank(25, 18);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawFolder(p, 1, true);
  return pixmap;
}

QPixmap FolderArrowDiskFace() {
  QPixmap pixmap = Blank(52, 18);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawFolder(p, 0, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 128, 0));
  p.drawPolygon(QPolygon({{18, 7}, {26, 7}, {26, 4}, {32, 9}, {26, 14}, {26, 11}, {18, 11}}));
  DrawDisk(p, 34, QColor(48, 80, 192));
  return pixmap;
}

QPixmap RedDiskFace() {
  QPixmap pixmap = Blank(18, 18);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawDisk(p, 0, QColor(208, 32, 32));
  return pixmap;
}

QPixmap InfoFace() {
  QPixmap pixmap = Blank(18, 18);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0, 48, 144));
  p.setBrush(QColor(32, 96, 224));
  p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(7.5, 3, 3, 3));
  p.drawRect(QRectF(7.5, 7.5, 3, 7.5));
  return pixmap;
}

QFont CaptionFont(int pixelHeight) {
  QFont font;
  if (QFontDatabase::hasFamily("Century")) {
    font.setFamily("Century");
  } else {
    font.setFamilies({"Century Schoolbook", "C059", "serif"});
    font.setStyleHint(QFont::Serif);
  }
  font.setBold(true);
  font.setPixelSize(pixelHeight);
  return font;
}

QFont FittedCaptionFont(int pixelHeight, const QStringList& captions, QSize face) {
  const int width = face.width() - 2 * kCaptionMargin;
  const int height = face.height() - 2 * kCaptionMargin;
  const auto fits = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    for (const QString& caption : captions) {
      const QRect ink = metrics.tightBoundingRect(caption);
      if (std::max(ink.width(), metrics.horizontalAdvance(caption)) > width || ink.height() > height) return false;
    }
    return true;
  };
  QFont font = CaptionFont(pixelHeight);
  for (int size = pixelHeight - 1; size >= 6 && !fits(font); --size) font = CaptionFont(size);
  return font;
}

}  // namespace quorvel
