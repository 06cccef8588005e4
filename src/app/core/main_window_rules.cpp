/*
 * Holds the main window's rules as plain functions: the log's size from the client area, the next
 * maximum output size after a click, the size button's captions, and the greeting and about texts.
 * None touches a window; each returns values for the caller to apply.
 */
#include "app/core/main_window_rules.h"

#include <algorithm>
#include <array>

#include "convert/conversion.h"
#include "platform/format.h"

namespace quorvel {

namespace {


std::string Megabytes(uint64_t bytes) {
  // Bytes become megabytes by two divisions by 1024 before "###,###" formatting; 3221225472 bytes
  // gives 3072 before formatting.
  return FormatFloat("###,###", static_cast<double>(bytes) / 1024.0 / 1024.0) + "MB";
}

}  // namespace

TWindowSize LogSizeFor(TWindowSize client) {
  // Clamped at zero: a 300 by 20 client gives 300 by 0, since the button row takes 24.
  return {std::max(0, client.Width), std::max(0, client.Height - kLogTop)};
}

TMaxOutputSize NextMaxSize(TMaxOutputSize size, bool leftHeld, bool rightHeld) {
  // Left is checked first, so it wins when both buttons are held.
  if (leftHeld) return size.Larger();
  if (rightHeld) return size.Smaller();
  return size;
}

std::vector<std::string> MaxSizeCaptions() {
  // The default caption comes first and is skipped in the loop, so it appears once; the rest keep
  // the order of Choices.
  std::vector<std::string> captions{TMaxOutputSize::Default().Text()};
  for (const TMaxOutputSize& size : TMaxOutputSize::Choices()) {
    if (size != TMaxOutputSize::Default()) captions.push_back(size.Text());
  }
  return captions;
}

std::vector<std::string> MemoryStatusLines(const TMemoryStatus& status) {
  return {
      "Hello!",
      "*** Memory status of your PC ***",
      "RAM\t\t" + Megabytes(status.TotalPhys),
      "available RAM\t" + Megabytes(status.AvailPhys),
      "available page file\t" + Megabytes(status.AvailPageFile),
      "available user byte\t" + Megabytes(status.AvailVirtual),
  };
}

const std::vector<std::string>& AboutLines() {
  // Built once on the first call and returned by reference, so every caller shares one vector.
  static const std::vector<std::string> lines = {
      "*****About Quorvel*****",
      "",
      "This program converts Neuromag's FIFF files toMathWorks's",
      "into MATLAB's MAT file.",
      "Runs on Linux.",
      "",
      "Raw data keep the type the file stores (int16, int32,",
      "single or double). For physical values in MATLAB, type",
      "  raw_data=diag(CalXRnge(1:end-1))*double(raw_data);",
      "CalXRnge(1:end-1) is calibration X range of each sensor.",
      "CalXRnge(end) is sampling frequency.",
      "",
      "3rd button with number,e.g. 300 regulates maximum converted",
      "file size.",
      "Larger FIFF file than this number are divided into some",
      "smaller MAT files.",
      "",
      "MRI data within FIFF files are saved as uint8 in MATLAB,",
      "which can be converted bitmap fiels after pushing 'BMP'",
      "button.",
      "",
      "If large raw fiff file is not converted or file access error ",
      "occurs",
      "try 6th button with red disk image.",
      "",
      kMainWindowCaption,
      "Converts FIFF files into MATLAB MAT-files.",
      "Written in C++20 with Qt 6 for Linux.",
      " ",
      " ",
      " ",
  };
  return lines;
}

}  // namespace quorvel
