#include "formats/montage.h"

#include <vector>

#include "platform/error.h"

namespace quorvel {

const std::string& TMontageFile::CheckedPath(const std::string& path) {
  if (path.find(".mtg") == std::string::npos) {
    throw TRefusedError(path, "not a montage file: its name has no \".mtg\"");
  }
  return path;
}

TMontageFile::TMontageFile(const std::string& path) : FFile(CheckedPath(path)) {
  if (FFile.Size() > kMaxSize) {
    throw TRefusedError(path, "not a montage file: it has " + std::to_string(FFile.Size()) + " bytes, more than " +
                        std::to_string(kMaxSize));
  }
  // A byte the text drops (a carriage return, say) leaves fewer than four
  // characters, so it cannot pass for the signature.
  if (ReadText(0, 4) != kSignature) {
    throw TRefusedError(path, std::string("not a montage file: it does not begin with \"") + kSignature + "\"");
  }
}

std::string TMontageFile::ReadText(int64_t offset, size_t n) const {
  std::vector<uint8_t> bytes(n);
  bytes.resize(FFile.ReadAt(offset, bytes.data(), n));
  std::string text;
  for (uint8_t b : bytes) {
    if (b == '\t' || b == '\n' || (b >= 32 && b <= 127)) text += static_cast<char>(b);
  }
  return text;
}

}  // namespace quorvel
