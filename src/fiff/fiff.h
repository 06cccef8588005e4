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
  // Throws TRefusedError with the reason for a missing file, a folder, a
  // file shorter than 20 bytes, or one without a FIFF 1.x identifier
  // ("not a FIFF file: ..."); TIoError when the file cannot be read, and
  // TFormatError for a FIFF file too large for 32-bit positions.
  void LoadFile(const std::string& name);
  // The same for a file already open.
  void LoadFile(std::unique_ptr<TFileStream> file);
  // Whether the file is larger than kMemoryLimit.
  bool OnDisk() const { return FOnDisk; }

  TContentStream& Stream() override;
  const TContentStream& Stream() const override;

 private:
  [[noreturn]] static void Refuse(const std::string& name, const std::string& reason);

  bool FOnDisk = false;
  std::unique_ptr<TFileStream> FFile;
};

}  // namespace quorvel
