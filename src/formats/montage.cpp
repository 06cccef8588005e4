#include "formats/montage.h"

#include <vector>

#include "platform/file_handle.h"

namespace quorvel {

bool Tmtg::Refuse(const std::string& reason) {
  FRefusal = reason;
  return false;
}

bool Tmtg::LoadMontage(const std::string& path) {
  FRefusal.clear();
  if (path.find(".mtg") == std::string::npos) return Refuse("not a montage file: its name has no \".mtg\"");
  {
    const TFileHandle file(path);
    if (file.Size() > kMaxSize) {
      return Refuse("not a montage file: it has " + std::to_string(file.Size()) + " bytes, more than " +
                    std::to_string(kMaxSize));
    }
  }
  LoadFromFile(path);
  if (ReadText(4) != "MTG_") return Refuse("not a montage file: it does not begin with \"MTG_\"");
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
