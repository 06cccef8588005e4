// Placeholder: the code tables are completed with the summary report.
#include <cstdio>

#include "fiff/fiff.h"

namespace quorvel {

std::string TFiff::HexText(int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(value));
  return buf;
}

std::string TFiff::ReadString(int32_t n) {
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t b = ReadByte();
    if (b >= 32 && b <= 127) text += static_cast<char>(b);
  }
  return text;
}

std::string TFiff::IdText() { return "???"; }
std::string TFiff::SecondsDateText() { return "???"; }
std::string TFiff::JulianDateText() { return "???"; }
std::string TFiff::BlockKindText(int32_t) { return "???"; }
std::string TFiff::FrameText() { return "???"; }
std::string TFiff::ProjectionKindText() { return "???"; }
std::string TFiff::PixelEncodingText() { return "???"; }
std::string TFiff::MriSourceText() { return "???"; }
std::string TFiff::BemSurfaceText() { return "???"; }

}  // namespace quorvel
