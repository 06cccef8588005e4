#include "formats/montage.h"

#include <vector>

#include "platform/binary_file.h"

namespace quorvel {

bool Tmtg::LoadMontage(const std::string& path) {
  if (path.find(".mtg") == std::string::npos) return false;
  {
    const TInputFile file(path);
    if (file.Size() > kMaxSize) return false;
  }
  LoadFromFile(path);
  if (ReadText(4) != "MTG_") return false;
  FFileName = path;
  Rewind();
  return true;
}

std::string Tmtg::ReadText(size_t n) {
  std::vector<uint8_t> bytes(n);
  Read(bytes.data(), n);
  std::string text;
  for (uint8_t b : bytes) {
    if (b == '\t' || b == '\n' || (b >= 32 && b <= 127)) text += static_cast<char>(b);
  }
  return text;
}

}  // namespace quorvel
