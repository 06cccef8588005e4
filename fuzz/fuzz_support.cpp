/*
 * Backs the shared fuzz helpers: a per-process folder that each input replaces, the bound and
 * soundness checks run over whatever a command left in it, and a runner that drives a command the
 * way the command line does while counting its bytes. MAT-file soundness goes through TChecker,
 * which walks elements recursively over a TWindowedFile so at most 64 KiB of an output is held at
 * a time. Every failed check ends in Fail, which aborts; a passing check returns without effect.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/core/cli_commands.h"
#include "platform/error.h"

namespace quorvel::fuzz {

namespace {

// The bytes of the file, read where the checker looks: a window of this size
// is kept, so a check holds no more than that whatever the file's size.
constexpr size_t kWindowBytes = 64 * 1024;

// Reads an output by absolute offset through one cached window: a byte outside the window refills
// it starting at that byte, so a forward walk rereads little.
class TWindowedFile {
 public:
  // If open fails the descriptor stays negative and the size 0; if only fstat fails the file
  // counts as open with size 0, which Run reports as too short.
  explicit TWindowedFile(const std::string& path) : FFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (FFd >= 0 && fstat(FFd, &st) == 0) FSize = static_cast<uint64_t>(st.st_size);
  }
  ~TWindowedFile() {
    if (FFd >= 0) close(FFd);
  }
  TWindowedFile(const TWindowedFile&) = delete;
  TWindowedFile& operator=(const TWindowedFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  uint64_t Size() const { return FSize; }
  // The byte at `at`, which lies inside the file.
  uint8_t At(uint64_t at) {
    if (at < FStart || at >= FStart + FWindow.size()) Fill(at);
    return FWindow[at - FStart];
  }
  uint32_t Le32(uint64_t at) {
    // Each byte goes through At, so a word straddling the window's end refills the window partway
    // through the word.
    return uint32_t{At(at)} | (uint32_t{At(at + 1)} << 8) | (uint32_t{At(at + 2)} << 16) | (uint32_t{At(at + 3)} << 24);
  }

 private:
  void Fill(uint64_t at) {
    // The window runs from at to at most 64 KiB on, shorter near the end: with FSize 100000 and at
    // 90000 it holds 10000 bytes.
    FWindow.resize(static_cast<size_t>(std::min<uint64_t>(kWindowBytes, FSize - at)));
    // A short read fails outright, since At indexes the whole resized buffer.
    if (pread(FFd, FWindow.data(), FWindow.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(FWindow.size())) {
      Fail("cannot read an output back");
    }
    FStart = at;
  }

  int FFd;
  uint64_t FSize = 0;
  std::vector<uint8_t> FWindow;
  uint64_t FStart = 0;
};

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

// Rounds up to the 8-byte alignment of MAT elements: 5 becomes 8, 8 stays 8, 0 stays 0.
uint64_t Pad8(uint64_t n) { return (n + 7) / 8 * 8; }

// No variable we write holds this many values; a product beyond it is damage.
constexpr uint64_t kMaxValues = uint64_t{1} << 40;

class TChecker {
 public:
  explicit TChecker(TWindowedFile& file) : B(file) {}

  std::string Run() {
    if (!B.IsOpen()) return "cannot be opened";
    if (B.Size() < 128) return "shorter than the 128-byte header";
    static constexpr char kText[] = "MATLAB 5.0 MAT-file";
    // The text is compared without its terminating NUL; bytes after it up to 124 are not looked
    // at.
    for (uint64_t k = 0; k + 1 < sizeof kText; ++k) {
      if (B.At(k) != static_cast<uint8_t>(kText[k])) return "header text";
    }
    // Version 0x0100 stored low byte first, then 'I' and 'M': the little-endian marker, so a
    // byte-swapped header fails here.
    if (B.At(124) != 0x00 || B.At(125) != 0x01 || B.At(126) != 'I' || B.At(127) != 'M') return "version or endian bytes";
    uint64_t at = 128;
    // Each successful Matrix moves at to its element's end, at least 8 bytes on, so the loop ends;
    // the first bad element stops the check.
    while (at < B.Size()) {
      std::string why = Matrix(at, B.Size(), true);
      if (!why.empty()) return "element at byte " + std::to_string(at) + ": " + why;
    }
    return {};
  }

 private:
  // One miMATRIX element at `at` that must end by `end`; moves `at` past it.
  // Only the tags, flags, dimensions and names are read, never the values.
  std::string Matrix(uint64_t& at, uint64_t end, bool named) {
    if (at + 8 > end) return "tag cut short";
    // Top-level elements and cells alike must be miMATRIX (14); any other element type is refused.
    if (B.Le32(at) != 14) return "not a matrix element";
    const uint64_t n = B.Le32(at + 4);
    if (n % 8 != 0) return "size not a multiple of 8";
    if (at + 8 + n > end) return "size runs past its end";
    uint64_t p = at + 8;
    const uint64_t stop = at + 8 + n;
    // Array flags.
    if (p + 16 > stop || B.Le32(p) != 6 || B.Le32(p + 4) != 8) return "array flags";
    const uint32_t cls = B.Le32(p + 8) & 0xFF;
    p += 16;
    // Dimensions.
    if (p + 8 > stop || B.Le32(p) != 5) return "dimensions tag";
    const uint64_t dim_bytes = B.Le32(p + 4);
    // At least two 4-byte dimensions, padded to 8: three dimensions take 12 bytes, 16 with
    // padding.
    if (dim_bytes < 8 || dim_bytes % 4 != 0 || p + 8 + Pad8(dim_bytes) > stop) return "dimensions size";
    uint64_t count = 1;
    for (uint64_t k = 0; k < dim_bytes / 4; ++k) {
      const auto d = static_cast<int32_t>(B.Le32(p + 8 + 4 * k));
      if (d < 0) return "negative dimension";
      // Checked before multiplying so count never wraps; a zero dimension makes count 0, and it
      // stays 0.
      if (d > 0 && count > kMaxValues / static_cast<uint64_t>(d)) return "more values than any variable holds";
      count *= static_cast<uint64_t>(d);
    }
    p += 8 + Pad8(dim_bytes);
    // Name.
    if (p + 8 > stop || B.Le32(p) != 1) return "name tag";
    const uint64_t name_bytes = B.Le32(p + 4);
    // Top-level variables need a name; cells are checked with named false, so an empty name is
    // allowed there.
    if (named && name_bytes == 0) return "a variable without a name";
    if (p + 8 + Pad8(name_bytes) > stop) return "name size";
    p += 8 + Pad8(name_bytes);
    if (cls == 1) {  // a cell array: count matrices, each at least a tag
      // Each cell needs at least its 8-byte tag, so a count beyond the remaining bytes over 8 is
      // refused before recursing, bounding the loop.
      if (count > (stop - p) / 8) return "more cells than its bytes hold";
      for (uint64_t c = 0; c < count; ++c) {
        std::string why = Matrix(p, stop, false);
        if (!why.empty()) return "cell " + std::to_string(c) + ": " + why;
      }
    } else {
      if (p + 8 > stop) return "data tag";
      const uint64_t width = TypeWidth(B.Le32(p));
      if (width == 0) return "data type " + std::to_string(B.Le32(p));
      const uint64_t data = B.Le32(p + 4);
      // Data must be exactly count values of the declared width: a 3 by 2 double array needs 48
      // bytes.
      if (data != count * width) {
        return "declares " + std::to_string(count) + " values but " + std::to_string(data) + " data bytes";
      }
      if (p + 8 + Pad8(data) > stop) return "data run past the element";
      p += 8 + Pad8(data);
    }
    // Bytes left between the last part and the element's declared end are refused.
    if (p != stop) return "size disagrees with its parts";
    at = stop;
    return {};
  }

  TWindowedFile& B;
};

bool IsTemporary(const std::string& name) { return name.starts_with(".quorvel-"); }

}  // namespace

void Fail(const std::string& reason) {
  std::fprintf(stderr, "fuzz check failed: %s\n", reason.c_str());
  std::abort();
}

TFuzzFolder::TFuzzFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvel-fuzz-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer, so pattern then holds the new folder's
  // name.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder");
  FPath = pattern;
}

std::string TFuzzFolder::Put(const std::string& name, const uint8_t* data, size_t size) {
  // remove_all also clears any subfolders a command made, so Outputs sees only what this input
  // produces.
  for (const auto& e : std::filesystem::directory_iterator(FPath)) std::filesystem::remove_all(e.path());
  const std::string path = FPath + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

std::vector<std::string> TFuzzFolder::Outputs(const std::string& inputName) const {
  std::vector<std::string> outputs;
  for (const auto& e : std::filesystem::directory_iterator(FPath)) {
    // Only the input's exact filename is left out; temporary files and folders are listed so the
    // checks can see them.
    if (e.path().filename() != inputName) outputs.push_back(e.path().string());
  }
  return outputs;
}

std::string CheckMatFile(const std::string& path) {
  TWindowedFile file(path);
  return TChecker(file).Run();
}

void CheckOutputBound(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize, int64_t said) {
  constexpr uintmax_t kAllowance = 1 << 20;
  uintmax_t written = static_cast<uintmax_t>(said);
  for (const std::string& output : folder.Outputs(inputName)) {
    std::error_code error;
    // An entry whose size cannot be read, such as a folder, adds nothing.
    const uintmax_t bytes = std::filesystem::file_size(output, error);
    if (!error) written += bytes;
  }
  // An input of 1000 bytes allows 4000 + 1048576 = 1052576 bytes in all.
  const uintmax_t bound = 4 * uintmax_t{inputSize} + kAllowance;
  if (written > bound) {
    Fail("outputs and messages of " + std::to_string(written) + " bytes (" + std::to_string(said) +
         " of them said) for an input of " + std::to_string(inputSize) + ", more than " + std::to_string(bound));
  }
}

void CheckOutputs(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize, int64_t said) {
  CheckOutputBound(folder, inputName, inputSize, said);
  for (const std::string& output : folder.Outputs(inputName)) {
    const std::string name = std::filesystem::path(output).filename();
    if (IsTemporary(name)) Fail("temporary file left: " + name);
    // Only names ending in .mat with something before the suffix go to the MAT checker; other
    // outputs pass once the temporary-name test has run.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".mat") {
      const std::string why = CheckMatFile(output);
      if (!why.empty()) Fail(name + ": " + why);
    }
  }
}

int64_t SaidOf(const TWarnings& warnings, const std::vector<std::string>& notes) {
  // "quorvel: warning: " or "warning: ", the text and the line's end, on
  // both streams.
  constexpr int64_t kFrame = 2 * 20;
  int64_t said = 0;
  // A 30-byte warning text counts 2 * 30 + 40 = 100 bytes.
  for (const TWarning& warning : warnings.All()) said += 2 * static_cast<int64_t>(WarningText(warning).size()) + kFrame;
  for (const std::string& note : notes) said += 2 * static_cast<int64_t>(note.size()) + kFrame;
  return said;
}

int64_t RunAsCommandLine(const std::string& path, const std::function<TOutcome(TFileCommands&)>& work,
                         TSettings settings, TCountedConsole& console) {
  TMatWriter writer;
  // settings is a copy, so the caller's is unchanged; its inputs become this one file.
  settings.Inputs = {path};
  TFileCommands commands(console, writer, settings);
  TCommandLine line{{}, console.Out, console.Err};
  // The command line turns every error into a message; here only ours may
  // be one, anything else (a bad_alloc, an out_of_range) is a finding.
  ForEachFile(line, {path}, [](const std::string&) { return std::string("not done"); }, [&](const std::string&) {
    // TError is rethrown for ForEachFile to report as the command line would; any other
    // std::exception aborts as a finding.
    try {
      return work(commands);
    } catch (const TError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(std::string("an exception of no file's making: ") + e.what());
    }
  });
  // The bytes said are everything both counting streams received, log and messages alike.
  return console.Out.Count() + console.Err.Count();
}

void CheckNothingLeft(const TFuzzFolder& folder, const std::string& inputName) {
  const std::vector<std::string> outputs = folder.Outputs(inputName);
  // Any file other than the input, temporary or not, fails the check; the first one listed is
  // named.
  if (!outputs.empty()) Fail("a refused file left " + outputs.front());
}

}  // namespace quorvel::fuzz
