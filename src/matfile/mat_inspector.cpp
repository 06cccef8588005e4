#include "matfile/mat_inspector.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "matfile/mat_types.h"
#include "platform/bounded_lines.h"
#include "platform/error.h"
#include "platform/paths.h"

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
  FPath = path;
  FWarnings = {};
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
  FWarnings = {};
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
    // Only the last element can run past the end: the walk ends with it.
    if (next > FFileSize) {
      FWarnings.Add(TDamage::MatElementPastEnd, ShownPath(FPath), start, [&] {
        return where + " declares " + std::to_string(bytes) + " bytes, of which the file holds " +
               std::to_string(std::max<int64_t>(FFileSize - start - kElementTagBytes, 0)) +
               ": its line shows only what it holds";
      });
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

int64_t TMatInspector::ElementBytesInFile(int64_t i) {
  const int64_t start = StartOfElement(i);
  FPosition = start + 4;
  return std::clamp<int64_t>(int64_t{ReadMatInt()} + kElementTagBytes, kElementTagBytes, FFileSize - start);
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
    // The fields shown are the element's own: no further than its byte
    // count, nor than the end of the file.
    const int64_t end = start + kElementTagBytes + std::max<int64_t>(bytes, 0);
    FFieldsEnd = std::min(end, FFileSize);
    // One that runs past the end of the file is said by the walk already.
    if (!AppendArrayFields(line) && end <= FFileSize) {
      FWarnings.Add(TDamage::MatElementShort, ShownPath(FPath), start, [&] {
        return "the element at byte " + std::to_string(start) + " declares " + std::to_string(bytes) +
               " bytes, fewer than the fields of an array: its line shows only those it holds";
      });
    }
  }
  line += " &";
  AppendHex(line, start + bytes + kElementTagBytes);
  return line;
}

bool TMatInspector::ReadFieldWord(int32_t& word) {
  if (FPosition + 4 > FFieldsEnd) return false;
  word = ReadMatInt();
  return true;
}

// The fields of an array element after its tag: flags, dimensions, name and
// the data's tag, with "." for the words the writer always writes; each
// only where the element holds it (whatever follows it is another
// element's, or none of the file's). False when the element ends first.
bool TMatInspector::AppendArrayFields(std::string& line) {
  int32_t word = 0;
  if (!ReadFieldWord(word)) return false;
  AppendField(line, word, mi::UInt32);
  if (!ReadFieldWord(word)) return false;
  AppendField(line, word, kFlagsBytes);
  int32_t flags = 0;
  if (!ReadFieldWord(flags)) return false;
  AppendNumber(line, flags);
  line += ' ';
  if (!ReadFieldWord(word)) return false;
  AppendField(line, word, kSecondFlagsWord);

  if (!ReadFieldWord(word)) return false;
  AppendField(line, word, mi::Int32);
  int32_t dimension_bytes = 0;
  if (!ReadFieldWord(dimension_bytes)) return false;
  AppendNumber(line, dimension_bytes);
  line += ' ';
  // A length that cannot hold whole dimensions is a damaged one: two are shown.
  const bool whole = dimension_bytes >= 8 && dimension_bytes % 4 == 0 && dimension_bytes / 4 <= kMostDimensionsShown;
  const int32_t dimensions = whole ? dimension_bytes / 4 : 2;
  int64_t values = 1;
  bool fits = true;
  for (int32_t k = 0; k < dimensions; ++k) {
    int32_t d = 0;
    if (!ReadFieldWord(d)) return false;
    if (k > 0) line += 'x';
    AppendNumber(line, d);
    fits = fits && !__builtin_mul_overflow(values, int64_t{d}, &values);
  }
  if (dimensions % 2 == 1) {  // the padding to 8 bytes
    int32_t padding = 0;
    if (!ReadFieldWord(padding)) return false;
    if (padding == 0) {
      line += '.';
    } else {
      line += ' ';
      AppendNumber(line, padding);
    }
  }
  line += ' ';

  if (!AppendName(line)) return false;

  // A cell array of no cells has nothing after its name.
  if (FPosition >= FFieldsEnd && (flags & mx::ClassMask) == mx::Cell && fits && values == 0) return true;
  TSubTag data;
  if (!ReadSubTag(data)) return false;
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
  return true;
}

// The name's tag type and length, then its bytes as text and a blank. A name
// of up to four characters may be packed into its tag (the small format).
bool TMatInspector::AppendName(std::string& line) {
  TSubTag name;
  if (!ReadSubTag(name)) return false;
  AppendField(line, name.Type, mi::Int8);
  AppendNumber(line, name.Bytes);
  line += ' ';
  // A negative length is damage: the 8 bytes our writer's names take are shown.
  const int64_t stored = name.Packed ? 4 : name.Bytes < 0 ? 8 : RoundUpTo8(name.Bytes);
  const int64_t after = FPosition + stored;
  const int64_t held = std::clamp<int64_t>(FFieldsEnd - FPosition, 0, stored);
  line += ReadMatText(std::min(held, kNameShownBytes));
  FPosition = after;
  if (held < stored) return false;
  line += ' ';
  return true;
}

bool TMatInspector::ReadSubTag(TSubTag& tag) {
  int32_t first = 0;
  if (!ReadFieldWord(first)) return false;
  const auto word = static_cast<uint32_t>(first);
  if (word >> 16 != 0) {
    tag = {static_cast<int32_t>(word & 0xFFFF), static_cast<int32_t>(word >> 16), true};
    return true;
  }
  tag = TSubTag{};
  tag.Type = first;
  return ReadFieldWord(tag.Bytes);
}

TWarnings InspectMatFile(const std::string& path, const std::function<void(const std::string&)>& addLine) {
  TMatInspector inspector;
  inspector.OpenMatFile(path);
  const bool is_mat = inspector.IsMatFile();
  // Each element earns room for its line by its bytes: two million empty
  // elements of a damaged file say no more than four times the file.
  TBoundedLines bound;
  const auto say = [&](const std::string& line) {
    const std::string part = bound.Take(line);
    if (bound.TakeEnd()) addLine(part);
  };
  bound.Earn(std::min<int64_t>(inspector.FileSize(), kHeaderBytes));
  say(is_mat ? "This is Mat-file" : "This is not Mat-file!");
  const int64_t n = inspector.VariableCount();
  for (int64_t i = 0; i < n; ++i) {
    bound.Earn(inspector.ElementBytesInFile(i));
    say(inspector.DescribeVariable(i));
  }
  inspector.CloseMatFile();
  if (!is_mat) throw TRefusedError(path, inspector.Refusal());
  return inspector.Warnings();
}

}  // namespace quorvel
