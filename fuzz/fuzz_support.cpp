#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace quorvel::fuzz {

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Bytes per value of a MAT data type; 0 for types our files never hold.
size_t TypeWidth(uint32_t type) {
  switch (type) {
    case 1: case 2: return 1;   // int8, uint8
    case 3: case 4: return 2;   // int16, uint16
    case 5: case 6: case 7: return 4;  // int32, uint32, single
    case 9: return 8;           // double
    default: return 0;
  }
}

size_t Pad8(size_t n) { return (n + 7) / 8 * 8; }

class TChecker {
 public:
  explicit TChecker(std::vector<uint8_t> bytes) : B(std::move(bytes)) {}

  std::string Run() {
    if (B.size() < 128) return "shorter than the 128-byte header";
    if (std::memcmp(B.data(), "MATLAB 5.0 MAT-file", 19) != 0) return "header text";
    if (B[124] != 0x00 || B[125] != 0x01 || B[126] != 'I' || B[127] != 'M') return "version or endian bytes";
    size_t at = 128;
    while (at < B.size()) {
      std::string why = Matrix(at, B.size(), true);
      if (!why.empty()) return "element at byte " + std::to_string(at) + ": " + why;
    }
    return {};
  }

 private:
  // One miMATRIX element at `at` that must end by `end`; moves `at` past it.
  std::string Matrix(size_t& at, size_t end, bool named) {
    if (at + 8 > end) return "tag cut short";
    if (Le32(B, at) != 14) return "not a matrix element";
    const size_t n = Le32(B, at + 4);
    if (n % 8 != 0) return "size not a multiple of 8";
    if (at + 8 + n > end) return "size runs past its end";
    size_t p = at + 8;
    const size_t stop = at + 8 + n;
    // Array flags.
    if (p + 16 > stop || Le32(B, p) != 6 || Le32(B, p + 4) != 8) return "array flags";
    const uint32_t cls = Le32(B, p + 8) & 0xFF;
    p += 16;
    // Dimensions.
    if (p + 8 > stop || Le32(B, p) != 5) return "dimensions tag";
    const size_t dim_bytes = Le32(B, p + 4);
    if (dim_bytes < 8 || dim_bytes % 4 != 0 || p + 8 + Pad8(dim_bytes) > stop) return "dimensions size";
    uint64_t count = 1;
    for (size_t k = 0; k < dim_bytes / 4; ++k) {
      const auto d = static_cast<int32_t>(Le32(B, p + 8 + 4 * k));
      if (d < 0) return "negative dimension";
      count *= static_cast<uint64_t>(d);
    }
    p += 8 + Pad8(dim_bytes);
    // Name.
    if (p + 8 > stop || Le32(B, p) != 1) return "name tag";
    const size_t name_bytes = Le32(B, p + 4);
    if (named && name_bytes == 0) return "a variable without a name";
    if (p + 8 + Pad8(name_bytes) > stop) return "name size";
    p += 8 + Pad8(name_bytes);
    if (cls == 1) {  // a cell array: count matrices
      for (uint64_t c = 0; c < count; ++c) {
        std::string why = Matrix(p, stop, false);
        if (!why.empty()) return "cell " + std::to_string(c) + ": " + why;
      }
    } else {
      if (p + 8 > stop) return "data tag";
      const size_t width = TypeWidth(Le32(B, p));
      if (width == 0) return "data type " + std::to_string(Le32(B, p));
      const uint64_t data = Le32(B, p + 4);
      if (data != count * width) {
        return "declares " + std::to_string(count) + " values but " + std::to_string(data) + " data bytes";
      }
      if (p + 8 + Pad8(data) > stop) return "data run past the element";
      p += 8 + Pad8(data);
    }
    if (p != stop) return "size disagrees with its parts";
    at = stop;
    return {};
  }

  std::vector<uint8_t> B;
};

}  // namespace

void Fail(const std::string& reason) {
  std::fprintf(stderr, "fuzz check failed: %s\n", reason.c_str());
  std::abort();
}

TFuzzFolder::TFuzzFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvel-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder");
  FPath = pattern;
}

std::string TFuzzFolder::Put(const std::string& name, const uint8_t* data, size_t size) {
  for (const auto& e : std::filesystem::directory_iterator(FPath)) std::filesystem::remove_all(e.path());
  const std::string path = FPath + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

std::vector<std::string> TFuzzFolder::Outputs(const std::string& inputName) const {
  std::vector<std::string> outputs;
  for (const auto& e : std::filesystem::directory_iterator(FPath)) {
    if (e.path().filename() != inputName) outputs.push_back(e.path().string());
  }
  return outputs;
}

std::string CheckMatFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return TChecker(std::move(bytes)).Run();
}

void CheckOutputs(const TFuzzFolder& folder, const std::string& inputName) {
  for (const std::string& output : folder.Outputs(inputName)) {
    const std::string name = std::filesystem::path(output).filename();
    if (name.find(".part-") != std::string::npos) Fail("temporary file left: " + name);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".mat") {
      const std::string why = CheckMatFile(output);
      if (!why.empty()) Fail(name + ": " + why);
    }
  }
}

void CheckOutputBound(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize) {
  constexpr uintmax_t kAllowance = 1 << 20;
  uintmax_t written = 0;
  for (const std::string& output : folder.Outputs(inputName)) written += std::filesystem::file_size(output);
  const uintmax_t bound = 4 * uintmax_t{inputSize} + kAllowance;
  if (written > bound) {
    Fail("outputs of " + std::to_string(written) + " bytes for an input of " + std::to_string(inputSize) +
         ", more than " + std::to_string(bound));
  }
}

void CheckNothingLeft(const TFuzzFolder& folder, const std::string& inputName) {
  const std::vector<std::string> outputs = folder.Outputs(inputName);
  if (!outputs.empty()) Fail("a refused file left " + outputs.front());
}

}  // namespace quorvel::fuzz
