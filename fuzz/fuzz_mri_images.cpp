// The MRI slices of a FIFF file saved as BMP images as the images command
// does it: the images and what is said must keep within four times the
// input and 1 MiB, no temporary file may stay, and every image written must
// be a whole BMP file.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_support.h"

using namespace quorvel;

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// The file header's size, the information header's size and dimensions, and
// the rows, bottom-up and padded to 4 bytes, against the bytes there are.
void CheckBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') fuzz::Fail(path + ": no BMP header");
  const auto width = static_cast<int32_t>(Le32(b, 18)), height = static_cast<int32_t>(Le32(b, 22));
  const uint64_t row = (uint64_t(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || Le32(b, 2) != b.size() || 54 + row * uint64_t(height) != b.size()) {
    fuzz::Fail(path + ": sizes disagree with the bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TFuzzFolder folder;
  const std::string path = folder.Put("input.fif", data, size);
  fuzz::TCountedConsole console;
  const int64_t said = fuzz::RunAsCommandLine(path, [&](TFileCommands& c) { return c.SaveImages(path); }, {}, console);
  // Sizes first: an image beyond the bound is never read.
  fuzz::CheckOutputBound(folder, "input.fif", size, said);
  for (const std::string& output : folder.Outputs("input.fif")) {
    if (std::filesystem::path(output).filename().string().starts_with(".quorvel-")) {
      fuzz::Fail("temporary file left: " + output);
    }
    CheckBmp(output);
  }
  return 0;
}
