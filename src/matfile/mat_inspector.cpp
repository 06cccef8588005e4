#include "matfile/mat_inspector.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "matfile/mat_types.h"
#include "platform/error.h"

namespace quorvel {

namespace {

constexpr int64_t kHeaderBytes = 128;
constexpr int64_t kVersionOffset = 124;  // then the byte-order mark at 126
constexpr uint16_t kLevel5Version = 0x0100;
constexpr uint16_t kByteOrderMark = 0x4D49;  // "IM" read in the file's own byte order
constexpr int64_t kElementTagBytes = 8;      // type and byte count
constexpr int64_t kLastOffset = std::numeric_limits<int32_t>::max();
constexpr size_t kWindowBytes = 64 * 1024;
constexpr size_t kTextPiece = 4096;
// Names longer than this (MATLAB's own limit is 63 characters) are shown cut;
// the name length in the line still says how long they are.
constexpr int64_t kNameShownBytes = 64;
// Arrays of more dimensions than this are shown by their first two only.
constexpr int32_t kMostDimensionsShown = 32;

// The words the writer always writes, shown as "." when a field holds them.
constexpr int32_t kFlagsBytes = 8;
constexpr int32_t kSecondFlagsWord = 0;

void AppendNumber(std::string& line, int64_t value) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  line.append(buf, end);
}

// An offset as 8 upper-case hexadecimal digits (more only where it needs them).
void AppendHex(std::string& line, int64_t value) {
  if (value < 0) line += '-';
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[magnitude & 0xF];
    magnitude >>= 4;
  } while (magnitude != 0);
  line.append(static_cast<size_t>(std::max(0, 8 - n)), '0');
  while (n > 0) line += digits[--n];
}

// "." when value is the one the writer always writes, else the number and a blank.
void AppendField(std::string& line, int32_t value, int32_t usual) {
  if (value == usual) {
    line += '.';
  } else {
    AppendNumber(line, value);
    line += ' ';
  }
}

// Bytes per value of an array whose first flags word is flags: its class
// (the low byte) decides, whatever flag bits are set above it.
int64_t ElementWidth(int32_t flags) {
  switch (flags & mx::ClassMask) {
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

int64_t RoundUpTo8(int64_t n) { return (n + 7) / 8 * 8; }

uint32_t LoadWord(const uint8_t* p, bool bigEndian) {
  if (bigEndian) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t LoadHalf(const uint8_t* p, bool bigEndian) {
  return static_cast<uint16_t>(bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}

}  // namespace

TMatInspector::TMatInspector() = default;
TMatInspector::~TMatInspector() = default;

void TMatInspector::OpenMatFile(const std::string& path) {
  FFile = std::make_unique<TFileHandle>(path);
  FFileSize = FFile->Size();
  FWindow.resize(kWindowBytes);
  FWindowStart = 0;
  FWindowFilled = 0;
  FPosition = 0;
  FBigEndian = false;
  FElementCount = 0;
}

void TMatInspector::CloseMatFile() {
  FFile.reset();
  FWindow = {};
  FWindowFilled = 0;
}

bool TMatInspector::Refuse(const std::string& reason) {
  FRefusal = reason;
  return false;
}

void TMatInspector::FillWindow(int64_t position) {
  FWindowStart = position;
  const auto wanted = static_cast<size_t>(std::min<int64_t>(FFileSize - position, kWindowBytes));
  FWindowFilled = FFile->ReadAt(position, FWindow.data(), wanted);
}

// n is at most the window's size. Only a read that leaves the window goes to
// the file, so a walk costs one system call per window of the file, or per
// element where the elements are larger than the window.
void TMatInspector::Read(void* dst, size_t n) {
  if (!FFile) throw TError("no MAT-file is open for inspection");
  auto* out = static_cast<uint8_t*>(dst);
  size_t copied = 0;
  if (FPosition >= 0 && FPosition < FFileSize) {
    const int64_t window_end = FWindowStart + static_cast<int64_t>(FWindowFilled);
    if (FPosition < FWindowStart || FPosition + static_cast<int64_t>(n) > window_end) FillWindow(FPosition);
    const auto offset = static_cast<size_t>(FPosition - FWindowStart);
    copied = std::min(n, FWindowFilled - std::min(offset, FWindowFilled));
    std::memcpy(out, FWindow.data() + offset, copied);
  }
  std::memset(out + copied, 0, n - copied);
  FPosition += static_cast<int64_t>(n);
}

int32_t TMatInspector::ReadMatInt() {
  uint8_t b[4];
  Read(b, sizeof b);
  return static_cast<int32_t>(LoadWord(b, FBigEndian));
}

std::string TMatInspector::ReadMatText(int64_t n) {
  std::string text;
  if (n <= 0) return text;
  if (!FFile) throw TError("no MAT-file is open for inspection");
  // Only the bytes the file holds are looked at: those past its end are
  // zeros, which the text drops anyway.
  const int64_t end = FPosition + n;
  const int64_t inside = std::clamp<int64_t>(FFileSize - FPosition, 0, n);
  uint8_t piece[kTextPiece];
  for (int64_t done = 0; done < inside;) {
    const auto k = static_cast<size_t>(std::min<int64_t>(inside - done, kTextPiece));
    Read(piece, k);
    for (size_t j = 0; j < k; ++j) {
      if (piece[j] >= 32 && piece[j] <= 127) text += static_cast<char>(piece[j]);
    }
    done += static_cast<int64_t>(k);
  }
  FPosition = end;
  return text;
}

// The header's text is free (each writer puts its own there); a Level 5 file
// is known by the version and the byte-order mark that end the header, and
// the mark tells the byte order of every number after it.
bool TMatInspector::TestHeader() {
  if (FFileSize < kHeaderBytes) {
    return Refuse("it holds " + std::to_string(FFileSize) + " bytes, fewer than the 128 of a MAT-file header");
  }
  uint8_t end[4];
  FPosition = kVersionOffset;
  Read(end, sizeof end);
  if (LoadHalf(end + 2, false) == kByteOrderMark) {
    FBigEndian = false;
  } else if (LoadHalf(end + 2, true) == kByteOrderMark) {
    FBigEndian = true;
  } else {
    return Refuse("its header has neither byte-order mark IM nor MI at byte 126");
  }
  const uint16_t version = LoadHalf(end, FBigEndian);
  if (version != kLevel5Version) {
    std::string hex;
    AppendHex(hex, version);
    return Refuse("its header gives version 0x" + hex.substr(4) + " at byte 124, not 0x0100 (Level 5)");
  }
  return true;
}

bool TMatInspector::IsMatFile() {
  if (!FFile) throw TError("no MAT-file is open for inspection");
  FElementCount = 0;
  FCursorIndex = 0;
  FCursorStart = kHeaderBytes;
  FRefusal.clear();
  FBigEndian = false;
  if (!TestHeader()) return false;
  // The walk jumps from element to element by their byte counts; no data is read.
  FPosition = kHeaderBytes;
  while (FPosition < FFileSize) {
    const int64_t start = FPosition;
    ++FElementCount;
    const int32_t type = ReadMatInt();
    const int32_t bytes = ReadMatInt();
    const std::string where = "the element at byte " + std::to_string(start);
    if (type != mi::Matrix && type != mi::Compressed) {
      return Refuse(where + " has type " + std::to_string(type) + ", not 14 (an array) or 15 (compressed)");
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

// Every element before the last one counted leads forward to the next, so
// the cursor moves from one to the next by their byte counts.
int64_t TMatInspector::StartOfElement(int64_t i) {
  if (i < 0 || i >= FElementCount) throw std::out_of_range("no MAT element " + std::to_string(i));
  if (i < FCursorIndex) {
    FCursorIndex = 0;
    FCursorStart = kHeaderBytes;
  }
  while (FCursorIndex < i) {
    FPosition = FCursorStart + 4;
    FCursorStart += ReadMatInt() + kElementTagBytes;
    ++FCursorIndex;
  }
  return FCursorStart;
}

std::string TMatInspector::DescribeVariable(int64_t i) {
  const int64_t start = StartOfElement(i);
  FPosition = start;
  std::string line;
  line.reserve(96);
  line += '&';
  AppendHex(line, start);
  line += ':';

  const int32_t type = ReadMatInt();
  const int32_t bytes = ReadMatInt();
  if (type == mi::Matrix) {
    line += '.';
  } else {
    AppendNumber(line, type);
  }
  line += '(';
  AppendNumber(line, bytes);
  line += ')';
  if (type == mi::Compressed) {
    line += " compressed";
  } else {
    AppendArrayFields(line);
  }
  line += " &";
  AppendHex(line, start + bytes + kElementTagBytes);
  return line;
}

// The fields of an array element after its tag: flags, dimensions, name and
// the data's tag, with "." for the words the writer always writes.
void TMatInspector::AppendArrayFields(std::string& line) {
  AppendField(line, ReadMatInt(), mi::UInt32);
  AppendField(line, ReadMatInt(), kFlagsBytes);
  const int32_t flags = ReadMatInt();
  AppendNumber(line, flags);
  line += ' ';
  AppendField(line, ReadMatInt(), kSecondFlagsWord);

  AppendField(line, ReadMatInt(), mi::Int32);
  const int32_t dimension_bytes = ReadMatInt();
  AppendNumber(line, dimension_bytes);
  line += ' ';
  // A length that cannot hold whole dimensions is a damaged one: two are shown.
  const bool whole = dimension_bytes >= 8 && dimension_bytes % 4 == 0 && dimension_bytes / 4 <= kMostDimensionsShown;
  const int32_t dimensions = whole ? dimension_bytes / 4 : 2;
  int64_t values = 1;
  bool fits = true;
  for (int32_t k = 0; k < dimensions; ++k) {
    const int32_t d = ReadMatInt();
    if (k > 0) line += 'x';
    AppendNumber(line, d);
    fits = fits && !__builtin_mul_overflow(values, int64_t{d}, &values);
  }
  if (dimensions % 2 == 1) {  // the padding to 8 bytes
    const int32_t padding = ReadMatInt();
    if (padding == 0) {
      line += '.';
    } else {
      line += ' ';
      AppendNumber(line, padding);
    }
  }
  line += ' ';

  AppendName(line);

  const TSubTag data = ReadSubTag();
  AppendNumber(line, data.Type);
  line += ' ';
  int64_t expected = 0;
  const bool usual = fits && !__builtin_mul_overflow(values, ElementWidth(flags), &expected) && expected == data.Bytes;
  if (usual) {
    line += '.';
  } else {
    AppendNumber(line, data.Bytes);
    line += ' ';
  }
}

// The name's tag type and length, then its bytes as text and a blank. A name
// of up to four characters may be packed into its tag (the small format).
void TMatInspector::AppendName(std::string& line) {
  const TSubTag name = ReadSubTag();
  AppendField(line, name.Type, mi::Int8);
  AppendNumber(line, name.Bytes);
  line += ' ';
  // A negative length is damage: the 8 bytes our writer's names take are shown.
  const int64_t stored = name.Packed ? 4 : name.Bytes < 0 ? 8 : RoundUpTo8(name.Bytes);
  const int64_t after = FPosition + stored;
  line += ReadMatText(std::min(stored, kNameShownBytes));
  FPosition = after;
  line += ' ';
}

TMatInspector::TSubTag TMatInspector::ReadSubTag() {
  const auto word = static_cast<uint32_t>(ReadMatInt());
  if (word >> 16 != 0) {
    return {static_cast<int32_t>(word & 0xFFFF), static_cast<int32_t>(word >> 16), true};
  }
  TSubTag tag;
  tag.Type = static_cast<int32_t>(word);
  tag.Bytes = ReadMatInt();
  return tag;
}

void InspectMatFile(const std::string& path, const std::function<void(const std::string&)>& addLine) {
  TMatInspector inspector;
  inspector.OpenMatFile(path);
  const bool is_mat = inspector.IsMatFile();
  addLine(is_mat ? "This is Mat-file" : "This is not Mat-file!");
  const int64_t n = inspector.VariableCount();
  for (int64_t i = 0; i < n; ++i) addLine(inspector.DescribeVariable(i));
  inspector.CloseMatFile();
  if (!is_mat) throw TRefusedError(path, inspector.Refusal());
}

}  // namespace quorvel
