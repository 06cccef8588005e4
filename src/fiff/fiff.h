#pragma once
// TFiff: one loaded FIFF file, its tag table and big-endian reads from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/content_stream.h"

namespace quorvel {

struct TTagEntry {
  int32_t Position = 0;
  int32_t Kind = 0;
  int32_t Type = 0;
  int32_t Size = 0;
  int32_t Next = 0;
};

class TFiff {
 public:
  // Files up to this size are held in memory; larger ones are read from disk.
  static constexpr int64_t kMemoryLimit = 500000000;
  // Positions in a FIFF file are 32-bit signed byte offsets.
  static constexpr int64_t kMaxFileSize = 2147483647;

  TFiff();
  ~TFiff();
  TFiff(const TFiff&) = delete;
  TFiff& operator=(const TFiff&) = delete;

  // Checks the file identifier, loads the file and builds the tag table.
  // False for a missing file, a file shorter than 20 bytes, or one without a
  // FIFF 1.x identifier. Throws TIoError when the file cannot be read and
  // TFormatError for a FIFF file too large for 32-bit positions.
  bool LoadFile(const std::string& name);

  // Big-endian reads at the content stream's position.
  int16_t ReadShort();
  int32_t ReadInt();
  double ReadFloat();  // an IEEE single, widened without change of value
  uint8_t ReadByte();
  void ReadBytes(void* dst, size_t n);

  void SeekData(int32_t i);                  // first data byte of tag i
  void SeekTag(int32_t i, int32_t offset);   // offset counted from tag i's header
  void SetPosition(int64_t position);
  int64_t Position() const;
  int64_t StreamSize() const;
  TContentStream& Stream();

  // Entry i of the tag table; an index outside the filled entries reads as an
  // entry of zeros.
  const TTagEntry& Tag(int32_t i) const;

  // --- code tables (text of codes, dates and byte strings) ---
  static std::string HexText(int32_t value);
  std::string ReadString(int32_t n);
  std::string IdText();
  std::string SecondsDateText();
  std::string JulianDateText();
  static std::string BlockKindText(int32_t blockKind);
  std::string FrameText();
  std::string ProjectionKindText();
  std::string PixelEncodingText();
  std::string MriSourceText();
  std::string BemSurfaceText();

  // --- summary report: fills FLines ---
  void MakeSummary();

  std::string FFileName;
  bool FOnDisk = false;
  std::vector<std::string> FLines;
  std::vector<TTagEntry> FTags;  // FTagCount entries, in file order
  int32_t FTagCount = 0;

 private:
  void WalkTags();

  TMemoryStream FMemory;
  std::unique_ptr<TFileStream> FFile;
};

}  // namespace quorvel
