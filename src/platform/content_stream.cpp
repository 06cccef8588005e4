#include "platform/content_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/error.h"

namespace quorvel {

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

void TMemoryStream::Clear() {
  FFile.reset();
  FReader = TCachedReader();
  FSize = 0;
  FBytes.clear();
  FHasBytes = false;
  SetPosition(0);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  Clear();
  FFile = std::make_unique<TFileHandle>(path);
  FSize = FFile->Size();
}

void TMemoryStream::LoadFromBytes(std::vector<uint8_t> bytes) {
  Clear();
  FBytes = std::move(bytes);
  FHasBytes = true;
  FSize = static_cast<int64_t>(FBytes.size());
}

const uint8_t* TMemoryStream::Data() const {
  if (!FHasBytes && FFile) {
    std::vector<uint8_t> bytes(static_cast<size_t>(FSize));
    FFile->ReadExactly(0, bytes.data(), bytes.size());
    FBytes = std::move(bytes);
    FHasBytes = true;
  }
  return FBytes.data();
}

void TMemoryStream::ReadInside(int64_t pos, uint8_t* dst, size_t n) {
  if (FHasBytes) {
    std::memcpy(dst, FBytes.data() + pos, n);
  } else {
    FReader.Read(*FFile, pos, dst, n);
  }
}

// ---------------------------------------------------------------------------

namespace {
// One page: a tag walk over large tags reads one header per cache fill, and a
// run of small tags (channel information, say) shares the fills.
constexpr size_t kCacheSize = 4096;
}  // namespace

void TCachedReader::Read(const TFileHandle& file, int64_t pos, uint8_t* dst, size_t n) {
  // The reads lie within the file's size, so a short one is a file that
  // changed under us: ReadAt throws.
  if (n >= kCacheSize / 2) {
    file.ReadAt(pos, dst, n);
    return;
  }
  const bool cached = pos >= FStart && pos + static_cast<int64_t>(n) <= FStart + static_cast<int64_t>(FLength);
  if (!cached) {
    FCache.resize(kCacheSize);
    FLength = 0;  // nothing is cached should the read below throw
    const auto length = static_cast<size_t>(std::min<int64_t>(kCacheSize, file.Size() - pos));
    file.ReadAt(pos, FCache.data(), length);
    FStart = pos;
    FLength = length;
  }
  std::memcpy(dst, FCache.data() + (pos - FStart), n);
}

TFileStream::TFileStream(const std::string& path) : FFile(path) {}

TFileStream::TFileStream(const std::string& path, int fd, TDecompressedOrigin origin)
    : FFile(fd, path), FDecompressed(true), FOrigin(std::move(origin)) {}

void TFileStream::ReadInside(int64_t pos, uint8_t* dst, size_t n) { FReader.Read(FFile, pos, dst, n); }

}  // namespace quorvel
