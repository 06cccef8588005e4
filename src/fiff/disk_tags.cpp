/*
 * Opens a FIFF file read from disk and builds its tag table in one walk without resynchronisation.
 * It then accepts the file only if the first tag is a file identifier of the identifier type and
 * size. Otherwise the table is cleared and the file is refused, with wording that depends on
 * whether the data were decompressed from gzip.
 */
#include "fiff/disk_tags.h"

#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "platform/error.h"

namespace quorvel {

void TDiskTags::Open(const std::string& name) { Open(OpenFiffInput(name)); }

void TDiskTags::Open(std::unique_ptr<TFileStream> file) {
  FFile = std::move(file);
  CheckAddressable(*FFile);
  TakeFile(*FFile);
  WalkTags(/*resync=*/false);
  const TTagEntry& first = Tag(0);
  // The walk starts at byte 0, so the first tag is the one there.
  if (TagCount() == 0 || first.Kind != kind::FileId || first.Type != fifftype::IdStruct ||
      first.Size != TIdentifier::kBytes) {
    // Cleared so that a refused file leaves no tag table behind.
    ClearTags();
    throw TRefusedError(FFile->Path(), FFile->Decompressed()
                                           ? "not a FIFF file: its gzip data do not begin with a FIFF file identifier"
                                           : "not a FIFF file: it does not begin with a FIFF file identifier");
  }
}

}  // namespace quorvel
