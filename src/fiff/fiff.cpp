#include "fiff/fiff.h"

#include <sys/stat.h>

#include <cerrno>

#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "platform/error.h"

namespace quorvel {

namespace {

constexpr int64_t kIdentifierTagBytes = kTagHeaderBytes + 4;  // the header and the version word

}  // namespace

TFiff::TFiff() = default;
TFiff::~TFiff() = default;

// Both modes read through the one open descriptor: reading it costs no more
// than reading a copy in memory (the page cache holds the file either way),
// and the file is opened only once.
TContentStream& TFiff::Stream() { return *FFile; }
const TContentStream& TFiff::Stream() const { return *FFile; }

void TFiff::Refuse(const std::string& name, const std::string& reason) { throw TRefusedError(name, reason); }

void TFiff::LoadFile(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) Refuse(name, errno == ENOENT ? "no such file" : OsReason(errno));
  if (S_ISDIR(st.st_mode)) Refuse(name, "is a folder");
  LoadFile(OpenFiffInput(name));
}

void TFiff::LoadFile(std::unique_ptr<TFileStream> file) {
  FFile = std::move(file);
  const std::string& name = FFile->Path();
  // Of a compressed file, what is said is said of its decompressed data.
  const std::string it = FFile->Decompressed() ? "its gzip data" : "it";
  if (FFile->Size() < kIdentifierTagBytes) {
    if (!FFile->Decompressed() && FFile->Handle().ReportsNoSize()) {
      Refuse(name, "not read as a FIFF file: it reports a size of 0 but holds bytes, as a pseudo-file (under /proc "
                   "or /sys) does");
    }
    Refuse(name, FFile->Decompressed() ? "not a FIFF file: its gzip data hold fewer than 20 bytes"
                                       : "not a FIFF file: it is shorter than 20 bytes");
  }

  // The identifier: kind 100, type 31, size 20, next 0, version 1.x.
  FFile->SetPosition(0);
  const int32_t id_kind = ReadInt();
  const int32_t id_type = ReadInt();
  const int32_t id_size = ReadInt();
  const int32_t id_next = ReadInt();
  if (id_kind != kind::FileId || id_type != fifftype::IdStruct || id_size != TIdentifier::kBytes || id_next != 0) {
    Refuse(name, "not a FIFF file: " + it + (FFile->Decompressed() ? " do" : " does") +
                     " not begin with a FIFF file identifier");
  }
  const int16_t major = ReadShort();
  const int16_t minor = ReadShort();
  if (major != 1) {
    Refuse(name, "not a FIFF file this program reads: its version is " + std::to_string(major) + "." +
                     std::to_string(minor) + ", not 1.x");
  }
  CheckAddressable(*FFile);
  TakeFile(*FFile);
  FOnDisk = FFile->Size() > kMemoryLimit;
  WalkTags(/*resync=*/true);
}

}  // namespace quorvel
