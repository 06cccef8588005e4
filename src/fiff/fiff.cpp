#include "fiff/fiff.h"

#include <sys/stat.h>

#include "fiff/tag_kinds.h"
#include "platform/endian.h"
#include "platform/error.h"

namespace quorvel {

namespace {

constexpr int64_t kIdentifierBytes = 20;
constexpr int32_t kHeaderBytes = 16;
// A kind word above this is taken as a sign that the walk is one byte out of
// step, and the tag is read again one byte further on.
constexpr int32_t kResyncKind = 6000;

const TTagEntry kEmptyEntry{};

}  // namespace

TFiff::TFiff() = default;
TFiff::~TFiff() = default;

TContentStream& TFiff::Stream() {
  if (FOnDisk) return *FFile;
  return FMemory;
}

bool TFiff::LoadFile(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;

  FFile = std::make_unique<TFileStream>(name);
  FOnDisk = true;
  if (FFile->Size() < kIdentifierBytes) return false;

  // The identifier: kind 100, type 31, size 20, next 0, version 1.x.
  FFile->SetPosition(0);
  const int32_t id_kind = ReadInt();
  const int32_t id_type = ReadInt();
  const int32_t id_size = ReadInt();
  const int32_t id_next = ReadInt();
  const int16_t major = ReadShort();
  if (id_kind != kind::FileId || id_type != fifftype::IdStruct || id_size != 20 || id_next != 0 ||
      major != 1) {
    return false;
  }
  const int64_t size = FFile->Size();
  if (size > kMaxFileSize) {
    throw TFormatError("cannot read " + name + ": the file has " + std::to_string(size) +
                       " bytes; FIFF files of 2,147,483,648 bytes or more cannot be addressed "
                       "with 32-bit positions");
  }
  FFileName = name;

  if (size <= kMemoryLimit) {
    FFile.reset();
    FOnDisk = false;
    FMemory.LoadFromFile(name);
    FFileName = name;
  }
  WalkTags();
  return true;
}

void TFiff::WalkTags() {
  TContentStream& stream = Stream();
  const int64_t size = stream.Size();
  FTags.clear();
  int64_t position = 0;
  while (position < size) {
    TTagEntry e;
    stream.SetPosition(position);
    e.Position = static_cast<int32_t>(position);
    e.Kind = ReadInt();
    if (e.Kind > kResyncKind) {
      e.Position = static_cast<int32_t>(position + 1);
      stream.SetPosition(position + 1);
      e.Kind = ReadInt();
    }
    e.Type = ReadInt();
    e.Size = ReadInt();
    e.Next = ReadInt();
    const int64_t next = int64_t{e.Position} + e.Size + kHeaderBytes;
    // A size word that does not move the walk forward ends it here.
    if (next <= position) break;
    FTags.push_back(e);
    position = next;
  }
  FTagCount = static_cast<int32_t>(FTags.size());
}

const TTagEntry& TFiff::Tag(int32_t i) const {
  if (i < 0 || i >= FTagCount) return kEmptyEntry;
  return FTags[static_cast<size_t>(i)];
}

int16_t TFiff::ReadShort() {
  uint8_t b[2];
  Stream().Read(b, 2);
  return static_cast<int16_t>(LoadBE16(b));
}

int32_t TFiff::ReadInt() {
  uint8_t b[4];
  Stream().Read(b, 4);
  return static_cast<int32_t>(LoadBE32(b));
}

double TFiff::ReadFloat() {
  uint8_t b[4];
  Stream().Read(b, 4);
  return static_cast<double>(LoadBEFloat(b));
}

uint8_t TFiff::ReadByte() { return Stream().ReadByte(); }

void TFiff::ReadBytes(void* dst, size_t n) { Stream().Read(dst, n); }

void TFiff::SeekData(int32_t i) { SeekTag(i, kHeaderBytes); }

void TFiff::SeekTag(int32_t i, int32_t offset) {
  Stream().SetPosition(int64_t{Tag(i).Position} + offset);
}

void TFiff::SetPosition(int64_t position) { Stream().SetPosition(position); }

int64_t TFiff::Position() const {
  return FOnDisk ? FFile->Position() : FMemory.Position();
}

int64_t TFiff::StreamSize() const { return FOnDisk ? FFile->Size() : FMemory.Size(); }

}  // namespace quorvel
