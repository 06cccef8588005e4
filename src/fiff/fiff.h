#pragma once
// TFiff: one loaded FIFF file. It checks the file identifier, holds the file
// open (read from memory's page cache, or on disk when it is very large) and
// builds the tag table by the loading walk.
#include <cstdint>
#include <memory>
#include <string>

#include "fiff/tag_source.h"
#include "platform/content_stream.h"

namespace quorvel {

class TFiff : public TTagSource {
 public:
  // Files up to this size count as loaded into memory; larger ones as read
  // from disk (the summary's first line says which).
  static constexpr int64_t kMemoryLimit = 500000000;

  TFiff();
  ~TFiff() override;
  TFiff(const TFiff&) = delete;
  TFiff& operator=(const TFiff&) = delete;

  // Checks the file identifier, loads the file and builds the tag table.
  // False for a missing file, a folder, a file shorter than 20 bytes, or one
  // without a FIFF 1.x identifier; RefusalReason() then says which. Throws
  // TIoError when the file cannot be read and TFormatError for a FIFF file
  // too large for 32-bit positions.
  bool LoadFile(const std::string& name);
  // The same for a file already open.
  bool LoadFile(std::unique_ptr<TFileStream> file);
  // Why the last LoadFile returned false, e.g. "not a FIFF file: ...".
  const std::string& RefusalReason() const { return FRefusal; }
  // Whether the file is larger than kMemoryLimit.
  bool OnDisk() const { return FOnDisk; }

  TContentStream& Stream() override;
  const TContentStream& Stream() const override;

 private:
  bool Refuse(const std::string& reason);

  bool FOnDisk = false;
  std::unique_ptr<TFileStream> FFile;
  std::string FRefusal;
};

}  // namespace quorvel
