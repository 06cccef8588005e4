#include "matfile/mat_inspector.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "matfile/mat_types.h"
#include "platform/error.h"

namespace quorvel {

namespace {

const char* const kHeaderText = "MATLAB 5.0 MAT-file, Platform: ";
constexpr int64_t kHeaderTextBytes = 31;
constexpr int64_t kByteOrderOffset = 126;   // "IM" in a little-endian file
constexpr int64_t kElementTagBytes = 8;     // type and byte count
constexpr int64_t kLastOffset = std::numeric_limits<int32_t>::max();
constexpr size_t kTextPiece = 4096;

// The words the writer always writes, shown as "." when a field holds them.
constexpr int32_t kFlagsBytes = 8;
constexpr int32_t kSecondFlagsWord = 0;
constexpr int32_t kThreeDimensionsBytes = 12;

// An offset as 8 upper-case hexadecimal digits (more only where it needs them).
std::string Hex(int64_t value) {
  char buf[32];
  if (value < 0) {
    std::snprintf(buf, sizeof buf, "-%08" PRIX64, static_cast<uint64_t>(-value));
  } else {
    std::snprintf(buf, sizeof buf, "%08" PRIX64, static_cast<uint64_t>(value));
  }
  return buf;
}

// "." when value is the one the writer always writes, else the number and a blank.
std::string Field(int32_t value, int32_t usual) {
  return value == usual ? "." : std::to_string(value) + " ";
}

// Bytes per value of an array whose first flags word is flags (taken whole as
// its class, as the writer writes it).
int64_t ElementWidth(int32_t flags) {
  switch (flags) {
    case mx::Int8:
    case mx::UInt8: return 1;
    case mx::Cell:
    case mx::Char:
    case mx::Int16:
    case mx::UInt16: return 2;
    case mx::Single:
    case mx::Int32:
    case mx::UInt32: return 4;
    default: return 8;
  }
}

// d1 × d2 × d3 × width, or none when it does not fit 64 bits.
bool DataBytes(int32_t d1, int32_t d2, int32_t d3, int64_t width, int64_t& bytes) {
  int64_t n = 0;
  return !__builtin_mul_overflow(int64_t{d1}, int64_t{d2}, &n) && !__builtin_mul_overflow(n, int64_t{d3}, &n) &&
         !__builtin_mul_overflow(n, width, &bytes);
}

}  // namespace

TMatInspector::TMatInspector() = default;
TMatInspector::~TMatInspector() = default;

void TMatInspector::OpenMatFile(const std::string& path) {
  FFile = std::make_unique<TFileHandle>(path);
  FPosition = 0;
}

void TMatInspector::CloseMatFile() { FFile.reset(); }

bool TMatInspector::Refuse(const std::string& reason) {
  FRefusal = reason;
  return false;
}

void TMatInspector::Read(void* dst, size_t n) {
  if (!FFile) throw TError("no MAT-file is open for inspection");
  const size_t got = FFile->ReadAt(FPosition, dst, n);
  std::memset(static_cast<uint8_t*>(dst) + got, 0, n - got);
  FPosition += static_cast<int64_t>(n);
}

int32_t TMatInspector::ReadMatInt() {
  uint8_t b[4];
  Read(b, sizeof b);
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

std::string TMatInspector::ReadMatText(int64_t n) {
  std::string text;
  if (n <= 0) return text;
  if (!FFile) throw TError("no MAT-file is open for inspection");
  // Only the bytes the file holds are looked at: those past its end are
  // zeros, which the text drops anyway.
  const int64_t end = FPosition + n;
  const int64_t inside = std::clamp<int64_t>(FFile->Size() - FPosition, 0, n);
  uint8_t piece[kTextPiece];
  for (int64_t done = 0; done < inside;) {
    const auto k = static_cast<size_t>(std::min<int64_t>(inside - done, kTextPiece));
    const size_t got = FFile->ReadAt(FPosition + done, piece, k);
    for (size_t j = 0; j < got; ++j) {
      if (piece[j] >= 32 && piece[j] <= 127) text += static_cast<char>(piece[j]);
    }
    if (got < k) break;  // the file shrank under us
    done += static_cast<int64_t>(k);
  }
  FPosition = end;
  return text;
}

bool TMatInspector::IsMatFile() {
  FElementPositions.clear();
  FRefusal.clear();
  FPosition = 0;
  if (ReadMatText(kHeaderTextBytes) != kHeaderText) {
    return Refuse(std::string("its header does not begin with \"") + kHeaderText + "\"");
  }
  FPosition = kByteOrderOffset;
  const std::string order = ReadMatText(2);
  if (order != "IM") {
    return Refuse(order == "MI" ? "its header marks big-endian data (MI), which is not read"
                                : "its header has no byte-order mark IM at byte 126");
  }
  // The walk jumps from element to element by their byte counts; no data is read.
  const int64_t size = FFile->Size();
  while (FPosition < size) {
    const int64_t start = FPosition;
    FElementPositions.push_back(start);
    const int32_t type = ReadMatInt();
    const int32_t bytes = ReadMatInt();
    const std::string where = "the element at byte " + std::to_string(start);
    if (type != mi::Matrix) {
      return Refuse(where + " has type " + std::to_string(type) +
                    (type == mi::Compressed ? " (compressed)" : "") + ", not 14 (an array)");
    }
    const int64_t next = start + bytes + kElementTagBytes;
    if (bytes < 0 || next > kLastOffset) {
      return Refuse(where + " declares " + std::to_string(bytes) +
                    " bytes, which do not lead to a next element within 32-bit offsets");
    }
    FPosition = next;
  }
  return true;
}

std::string TMatInspector::DescribeVariable(int64_t i) {
  const int64_t start = FElementPositions.at(static_cast<size_t>(i));
  FPosition = start;
  std::string line = "&" + Hex(start) + ":";

  const int32_t type = ReadMatInt();
  line += type == mi::Matrix ? "." : std::to_string(type);
  const int32_t bytes = ReadMatInt();
  line += "(" + std::to_string(bytes) + ")";

  line += Field(ReadMatInt(), mi::UInt32);
  line += Field(ReadMatInt(), kFlagsBytes);
  const int32_t flags = ReadMatInt();
  line += std::to_string(flags) + " ";
  line += Field(ReadMatInt(), kSecondFlagsWord);

  line += Field(ReadMatInt(), mi::Int32);
  const int32_t dimension_bytes = ReadMatInt();
  line += std::to_string(dimension_bytes) + " ";
  const int32_t d1 = ReadMatInt();
  const int32_t d2 = ReadMatInt();
  int32_t d3 = 1;
  line += std::to_string(d1) + "x" + std::to_string(d2);
  if (dimension_bytes == kThreeDimensionsBytes) {
    d3 = ReadMatInt();
    line += "x" + std::to_string(d3);
    const int32_t padding = ReadMatInt();
    line += padding == 0 ? "." : " " + std::to_string(padding);
  }
  line += " ";

  line += Field(ReadMatInt(), mi::Int8);
  line += std::to_string(ReadMatInt()) + " ";
  line += ReadMatText(8) + " ";

  line += std::to_string(ReadMatInt()) + " ";
  const int32_t data_bytes = ReadMatInt();
  int64_t expected = 0;
  const bool usual = DataBytes(d1, d2, d3, ElementWidth(flags), expected) && expected == data_bytes;
  line += usual ? "." : std::to_string(data_bytes) + " ";

  line += " &" + Hex(start + bytes + kElementTagBytes);
  return line;
}

bool InspectMatFile(const std::string& path, const std::function<void(const std::string&)>& addLine,
                    std::string* refusal) {
  TMatInspector inspector;
  inspector.OpenMatFile(path);
  const bool is_mat = inspector.IsMatFile();
  if (refusal != nullptr) *refusal = inspector.Refusal();
  addLine(is_mat ? "This is Mat-file" : "This is not Mat-file!");
  const int64_t n = inspector.VariableCount();
  for (int64_t i = 0; i < n; ++i) addLine(inspector.DescribeVariable(i));
  inspector.CloseMatFile();
  return is_mat;
}

}  // namespace quorvel
