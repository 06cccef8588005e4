#pragma once
// TFiff: one loaded FIFF file, its tag table and big-endian reads from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/content_stream.h"
#include "platform/format.h"

namespace quorvel {

struct TTagEntry {
  int32_t Position = 0;
  int32_t Kind = 0;
  int32_t Type = 0;
  int32_t Size = 0;
  int32_t Next = 0;
};

// Whole years from birth to moment, by calendar year, month and day.
int AgeInYears(const TDateTimeFields& moment, const TDateTimeFields& birth);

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
  // The dates read at the position; the calendar fields of the moment shown
  // are handed back when asked for (ages are computed from them).
  std::string SecondsDateText(TDateTimeFields* moment = nullptr);
  std::string JulianDateText(std::optional<TDateTimeFields>* date = nullptr);
  static std::string BlockKindText(int32_t blockKind);
  std::string FrameText();
  std::string ProjectionKindText();
  std::string PixelEncodingText();
  std::string MriSourceText();
  std::string BemSurfaceText();

  // A measurement date as shown: seconds after 1970-01-01 00:00 plus 9 hours,
  // counted modulo 2^32 seconds from 1899-12-30 00:00.
  static TDateTimeFields SecondsMoment(int32_t seconds);
  // A birth day as shown; none for a Julian day before 1899-12-30 (files
  // store 0 for an unknown birthday).
  static std::optional<TDateTimeFields> JulianMoment(int32_t julianDay);

  // --- summary report: fills FLines ---
  void MakeSummary();

  std::string FFileName;
  bool FOnDisk = false;
  std::vector<std::string> FLines;
  std::vector<TTagEntry> FTags;  // FTagCount entries, in file order
  int32_t FTagCount = 0;

 private:
  void WalkTags();

  // The sections of the summary, in the order MakeSummary adds them.
  void AddGeneralSection();
  void AddProjectionSection();
  void AddDigitizedPointSection();
  void AddChannelSection();
  void AddRawDataSection();
  void AddAverageSection();
  void AddBemSection();
  // The tag's data as text: its Size bytes, only characters 32 to 127 kept.
  std::string TagText(int32_t i);
  int32_t TagInt(int32_t i);
  double TagFloat(int32_t i);

  TMemoryStream FMemory;
  std::unique_ptr<TFileStream> FFile;
};

}  // namespace quorvel
