#include "fiff/disk_tags.h"

#include "fiff/records.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

bool TDiskTags::Open(const std::string& name) {
  FRefusal.clear();
  FFile = std::make_unique<TFileStream>(name);
  CheckAddressable(name, FFile->Size());
  FFileName = name;
  WalkTags(/*resync=*/false);
  const TTagEntry& first = Tag(0);
  if (FTagCount == 0 || first.Position != 0 || first.Kind != kind::FileId || first.Type != fifftype::IdStruct ||
      first.Size != TIdentifier::kBytes) {
    FRefusal = "not a FIFF file: it does not begin with a FIFF file identifier";
    FTags.clear();
    FTagCount = 0;
    return false;
  }
  return true;
}

}  // namespace quorvel
