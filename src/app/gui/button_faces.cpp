/*
 * Paints the button faces and the application icon with QPainter in code, and picks the serif
 * caption font, shrinking it until every caption fits its button. Each face function starts from a
 * transparent pixmap of a fixed size, turns on antialiasing and calls the shared helpers
 * DrawFolder and DrawDisk at an x offset, so one picture can hold several shapes in a row. AppIcon
 * gathers AppIconImage at several sizes, and FittedCaptionFont steps CaptionFont down one pixel at
 * a time.
 */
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
  // A QPixmap's contents start out undefined, so the fill gives every face a see-through
  // background.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A yellow folder whose top-left corner is at x; open when its front flap
// leans to the right.
void DrawFolder(QPainter& p, int x, bool open) {
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(224, 176, 32));
  // The back and tab span x+1 to x+15; the open flap reaches x+21, so OpenFolderFace at x = 1
  // needs 23 columns of its 25.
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
  // The body has its top-right corner cut and reaches x+16, so it fits an 18-wide face at x = 0
  // and ends at 50 in the 52-wide face at x = 34.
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
  // The arrow runs from x = 18 to 32, in the gap between the folder, which ends at 15, and the
  // disk, which starts at 34.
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
  // The half-pixel offsets keep the outlined circle, 0.5 to 17.5, inside the 18 x 18 pixmap; the
  // dot and the stem below draw an "i".
  p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(7.5, 3, 3, 3));
  p.drawRect(QRectF(7.5, 7.5, 3, 7.5));
  return pixmap;
}

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The coordinates below are on a 64 x 64 grid; for size 16 the scale is 0.25, so the 60-unit
  // rounded square becomes 15 pixels.
  p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid
  p.setPen(QPen(QColor(16, 40, 112), 2));
  p.setBrush(QColor(32, 80, 176));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{9, 23}, {17, 23}, {21, 10}, {27, 34}, {32, 16}, {36, 27}, {40, 23}, {55, 23}}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 224, 96));
  for (int row = 0; row < 2; ++row) {
    // Two rows of four cells: columns start at 10, 21.5, 33 and 44.5, and the last one ends at
    // 53.5; rows start at 40 and 49.5.
    for (int column = 0; column < 4; ++column) p.drawRect(QRectF(10 + column * 11.5, 40 + row * 9.5, 9, 7));
  }
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  // One pixmap per size lets QIcon hand out a drawn image at each size instead of scaling a single
  // one.
  for (const int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

QFont CaptionFont(int pixelHeight) {
  QFont font;
  if (QFontDatabase::hasFamily("Century")) {
    font.setFamily("Century");
  } else {
    // The family list is tried in order, and the Serif hint lets font matching fall back to any
    // serif face when none of the listed ones exists.
    font.setFamilies({"Century Schoolbook", "C059", "serif"});
    font.setStyleHint(QFont::Serif);
  }
  font.setBold(true);
  font.setPixelSize(pixelHeight);
  return font;
}

QFont FittedCaptionFont(int pixelHeight, const QStringList& captions, QSize face) {
  // The margin is kept on both sides: a 41 x 25 face leaves 31 x 15 pixels for the letters.
  const int width = face.width() - 2 * kCaptionMargin;
  const int height = face.height() - 2 * kCaptionMargin;
  const auto fits = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    for (const QString& caption : captions) {
      const QRect ink = metrics.tightBoundingRect(caption);
      // Width is the larger of the glyphs' ink and their advance, so neither the drawn letters nor
      // their spacing may pass the margin; height is checked on the ink alone.
      if (std::max(ink.width(), metrics.horizontalAdvance(caption)) > width || ink.height() > height) return false;
    }
    return true;
  };
  QFont font = CaptionFont(pixelHeight);
  // Each pass tests the current font and replaces it with one a pixel smaller; the loop stops at
  // 6, so a 6-pixel font is returned when no larger height was accepted.
  for (int size = pixelHeight - 1; size >= 6 && !fits(font); --size) font = CaptionFont(size);
  return font;
}

}  // namespace quorvel
