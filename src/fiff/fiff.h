#pragma once
// TFiff: one loaded FIFF file. It checks the file identifier, holds the file
// (in memory, or read from disk when it is very large), builds the tag table
// by the loading walk, and makes the summary and the tag listing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fiff/tag_source.h"
#include "platform/content_stream.h"

namespace quorvel {

class TFiff : public TTagSource {
 public:
  // Files up to this size are held in memory; larger ones are read from disk.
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
  // Why the last LoadFile returned false, e.g. "not a FIFF file: ...".
  const std::string& RefusalReason() const { return FRefusal; }

  TContentStream& Stream() override;
  const TContentStream& Stream() const override;

  // The summary report, into FLines.
  void MakeSummary();
  // The tag listing, into FLines: one line per tag in file order, with the
  // runs of channel, point, data and average tags folded into two lines.
  void MakeTagList();

  bool FOnDisk = false;
  std::vector<std::string> FLines;

 private:
  bool Refuse(const std::string& reason);

  // The sections of the summary, in the order MakeSummary adds them.
  void AddGeneralSection();
  void AddProjectionSection();
  void AddDigitizedPointSection();
  void AddChannelSection();
  void AddRawDataSection();
  void AddAverageSection();
  void AddBemSection();

  TMemoryStream FMemory;
  std::unique_ptr<TFileStream> FFile;
  std::string FRefusal;
};

}  // namespace quorvel
