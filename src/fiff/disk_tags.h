#pragma once
// The tags of a FIFF file read straight from disk, for files too large to be
// handled comfortably in memory: the file stays open read-only, one walk
// builds the table, and every read goes to the file. Its walk has no
// resynchronisation, and it checks only the first tag's position, kind, type
// and size.
#include <cstdint>
#include <memory>
#include <string>

#include "fiff/tag_source.h"
#include "platform/content_stream.h"

namespace quorvel {

class TDiskTags : public TTagSource {
 public:
  // Opens the file and walks its tags. Throws TRefusedError with the reason
  // when it is not a FIFF file, TIoError when it cannot be read and
  // TFormatError when it is too large for 32-bit positions.
  void Open(const std::string& name);
  // The same for a file already open.
  void Open(std::unique_ptr<TFileStream> file);

  TContentStream& Stream() override { return *FFile; }
  const TContentStream& Stream() const override { return *FFile; }

 private:
  std::unique_ptr<TFileStream> FFile;
};

}  // namespace quorvel
