#pragma once
// The images on the window's buttons, drawn here rather than loaded, so the
// program carries no image files.
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QStringList>

namespace quorvel {

QPixmap OpenFolderFace();            // 25 x 18: inspect
QPixmap FolderArrowDiskFace();       // 52 x 18: convert
QPixmap RedDiskFace();               // 18 x 18: conversion from disk
QPixmap InfoFace();                  // 18 x 18: about

// The program's icon, size x size: a recording's trace above the cells of a
// matrix. Drawn without a window system, so a build step can save it for
// the desktop.
QImage AppIconImage(int size);
// The icon at the sizes a window's frame and task bar ask for.
QIcon AppIcon();

// "Century" bold when the machine has it, else the bold serif face it has.
QFont CaptionFont(int pixelHeight);

// The space kept free between a caption button's edge and its letters, so a
// caption reads as a button's face and not as part of a word run along the row.
inline constexpr int kCaptionMargin = 5;

// CaptionFont at pixelHeight, or at the largest smaller height at which every
// one of captions keeps kCaptionMargin inside a face of the given size.
QFont FittedCaptionFont(int pixelHeight, const QStringList& captions, QSize face);

}  // namespace quorvel
