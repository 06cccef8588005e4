#pragma once
// The images on the window's buttons, drawn here rather than loaded, so the
// program carries no image files.
#include <QFont>
#include <QPixmap>

namespace quorvel {

QPixmap OpenFolderFace();            // 25 x 18: inspect
QPixmap FolderArrowDiskFace();       // 52 x 18: convert
QPixmap RedDiskFace();               // 18 x 18: conversion from disk
QPixmap InfoFace();                  // 18 x 18: about

// "Century" bold when the machine has it, else the bold serif face it has.
QFont CaptionFont(int pixelHeight);

}  // namespace quorvel
