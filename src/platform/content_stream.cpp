#include "platform/content_stream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace quorvel {

namespace {

// Reads n bytes of the file at pos; bytes the file no longer holds (it shrank
// under us) read as zeros.
void ReadFileAt(const TFileHandle& file, int64_t pos, uint8_t* dst, size_t n) {
  const size_t got = file.ReadAt(pos, dst, n);
  if (got < n) std::memset(dst + got, 0, n - got);
}

}  // namespace

int64_t TContentStream::BytesInside(int64_t pos, int64_t n) const {
  const int64_t begin = std::clamp<int64_t>(pos, 0, Size());
  const int64_t end = std::clamp<int64_t>(pos + std::max<int64_t>(n, 0), 0, Size());
  return end - begin;
}

void TContentStream::Read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  const int64_t pos = FPosition;
  const int64_t end = pos + static_cast<int64_t>(n);
  FPosition = end;
  const int64_t inside_begin = std::clamp<int64_t>(pos, 0, Size());
  const int64_t inside_end = std::clamp<int64_t>(end, 0, Size());
  if (inside_end <= inside_begin) {
    std::memset(out, 0, n);
    return;
  }
  // pos <= inside_begin < inside_end <= end: every part below lies within n.
  const auto before = static_cast<size_t>(inside_begin - pos);
  const auto inside = static_cast<size_t>(inside_end - inside_begin);
  std::memset(out, 0, before);
  ReadInside(inside_begin, out + before, inside);
  std::memset(out + before + inside, 0, n - before - inside);
}

uint8_t TContentStream::ReadByte() {
  uint8_t b;
  Read(&b, 1);
  return b;
}

// ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  if (FMapping != nullptr) munmap(FMapping, static_cast<size_t>(FSize));
  FMapping = nullptr;
  FFile.reset();
  FData = nullptr;
  FSize = 0;
  FBytes.clear();
  SetPosition(0);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  Clear();
  auto file = std::make_unique<TFileHandle>(path);
  if (file->Size() == 0) return;
  const auto size = static_cast<size_t>(file->Size());
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->Descriptor(), 0);
  if (map == MAP_FAILED) ThrowIoError("load", path, errno);
  madvise(map, size, MADV_SEQUENTIAL);
  FMapping = map;
  FData = static_cast<const uint8_t*>(map);
  FSize = file->Size();
  FFile = std::move(file);
}

void TMemoryStream::LoadFromBytes(std::vector<uint8_t> bytes) {
  Clear();
  FBytes = std::move(bytes);
  FData = FBytes.data();
  FSize = static_cast<int64_t>(FBytes.size());
}

void TMemoryStream::ReadInside(int64_t pos, uint8_t* dst, size_t n) {
  if (FFile) {
    FReader.Read(*FFile, pos, dst, n);
  } else {
    std::memcpy(dst, FData + pos, n);
  }
}

// ---------------------------------------------------------------------------

namespace {
// One page: a tag walk over large tags reads one header per cache fill, and a
// run of small tags (channel information, say) shares the fills.
constexpr size_t kCacheSize = 4096;
}  // namespace

void TCachedReader::Read(const TFileHandle& file, int64_t pos, uint8_t* dst, size_t n) {
  if (n >= kCacheSize / 2) {
    ReadFileAt(file, pos, dst, n);
    return;
  }
  const bool cached = pos >= FStart && pos + static_cast<int64_t>(n) <= FStart + static_cast<int64_t>(FLength);
  if (!cached) {
    FCache.resize(kCacheSize);
    FStart = pos;
    FLength = static_cast<size_t>(std::min<int64_t>(kCacheSize, file.Size() - pos));
    ReadFileAt(file, FStart, FCache.data(), FLength);
  }
  std::memcpy(dst, FCache.data() + (pos - FStart), n);
}

TFileStream::TFileStream(const std::string& path) : FFile(path) {}

void TFileStream::ReadInside(int64_t pos, uint8_t* dst, size_t n) { FReader.Read(FFile, pos, dst, n); }

}  // namespace quorvel
