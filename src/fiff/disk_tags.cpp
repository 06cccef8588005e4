#include "fiff/disk_tags.h"

#include "fiff/records.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

bool TDiskTags::Open(const std::string& name) { return Open(OpenFiffInput(name)); }

bool TDiskTags::Open(std::unique_ptr<TFileStream> file) {
  FRefusal.clear();
  FFile = std::move(file);
  CheckAddressable(*FFile);
  TakeFile(*FFile);
  WalkTags(/*resync=*/false);
  const TTagEntry& first = Tag(0);
  // The walk starts at byte 0, so the first tag is the one there.
  if (TagCount() == 0 || first.Kind != kind::FileId || first.Type != fifftype::IdStruct ||
      first.Size != TIdentifier::kBytes) {
    FRefusal = FFile->Decompressed() ? "not a FIFF file: its gzip data do not begin with a FIFF file identifier"
                                     : "not a FIFF file: it does not begin with a FIFF file identifier";
    ClearTags();
    return false;
  }
  return true;
}

}  // namespace quorvel
