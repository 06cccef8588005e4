#pragma once
// A FIFF file's tag table and positioned big-endian reads of its content.
// Every reader of FIFF data (the summary, the tag listing, both conversions,
// the MRI images) reads through a tag source, whichever walk filled its table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/content_stream.h"
#include "platform/warnings.h"

namespace quorvel {

// One tag as the walk found it: where its header starts and the header's words.
struct TTagEntry {
  int32_t Position = 0;
  int32_t Kind = 0;
  int32_t Type = 0;
  int32_t Size = 0;
  int32_t Next = 0;
};

// Every tag starts with four 32-bit words: kind, type, size, next.
inline constexpr int32_t kTagHeaderBytes = 16;
// Positions in a FIFF file are 32-bit signed byte offsets.
inline constexpr int64_t kMaxFiffFileSize = 2147483647;

// Throws TFormatError, naming the file, for one too large for 32-bit positions.
void CheckAddressable(const std::string& name, int64_t size);
// The same for a file stream, whose content may be decompressed gzip data.
void CheckAddressable(const TFileStream& file);

// Opens a FIFF file for reading: the file itself, or the decompressed
// content of a gzip-compressed one (decompressed no further than a FIFF
// file can reach). Throws as OpenInput does.
std::unique_ptr<TFileStream> OpenFiffInput(const std::string& path);

class TTagSource {
 public:
  virtual ~TTagSource() = default;

  // The most tags a file may hold: 20 bytes each, the table stays within
  // 20 MiB (40 MiB while it grows), so that even the conversion from disk of
  // such a file stays within 64 MiB; a 2 GB recording has a few thousand.
  static constexpr size_t kMaxTags = size_t{1} << 20;

  // The file's path once it is known to be FIFF; empty before.
  const std::string& FileName() const { return FFileName; }
  // Whether the file is gzip-compressed (its tags are those of its
  // decompressed content).
  bool Compressed() const { return FCompressed; }
  // The file's path as messages show it (control bytes as \xHH).
  std::string ShownName() const;
  // The tags in file order.
  int32_t TagCount() const { return static_cast<int32_t>(FTags.size()); }
  // Entry i of the tag table; an index outside the filled entries reads as an
  // entry of zeros, as an unfilled slot of a fixed table would.
  const TTagEntry& Tag(int32_t i) const;
  // What the file's decompression and the walk could not read, naming the
  // file and the byte position ("tags after byte N are not read: ...").
  const TWarnings& Warnings() const { return FWarnings; }

  // The bytes of the file.
  virtual TContentStream& Stream() = 0;
  virtual const TContentStream& Stream() const = 0;

  // Byte offset of the first data byte of tag i, in 64 bits so that no
  // offset arithmetic wraps near the end of a 2 GB file.
  int64_t DataPosition(int32_t i) const { return int64_t{Tag(i).Position} + kTagHeaderBytes; }
  // How many of tag i's declared data bytes the file really holds: its size
  // word is believed only as far as the file reaches (0 for a negative size).
  // Loops and allocations go by this, never by the size word alone.
  int64_t DataBytesInFile(int32_t i) const;

  // Positioning: the first data byte of tag i; offset bytes from the start of
  // tag i's header; an absolute byte offset.
  void SeekData(int32_t i);
  void SeekTag(int32_t i, int32_t offset);
  void SetPosition(int64_t position);
  int64_t Position() const;
  int64_t StreamSize() const;

  // Big-endian reads at the position; each advances it by what it reads.
  int16_t ReadShort();
  int32_t ReadInt();
  double ReadFloat();  // an IEEE single, widened without change of value
  uint8_t ReadByte();
  void ReadBytes(void* dst, size_t n);
  // n bytes, keeping only the characters 32 to 127.
  std::string ReadString(int32_t n);

  // Whether tag i holds n bytes of data: its size word gives them and the
  // file reaches them.
  bool TagHolds(int32_t i, int64_t n) const { return DataBytesInFile(i) >= n; }
  // Tag i's data read as one 4-byte value, only where the tag holds it: a
  // shorter tag gives none, never the bytes of the tag after it. Every
  // value of a tag is read through these.
  std::optional<int32_t> TagInt(int32_t i);
  std::optional<double> TagFloat(int32_t i);
  // Tag i's data as text (all Size bytes the file holds).
  std::string TagText(int32_t i);

 protected:
  // Fills the table by walking the stream's tags from byte 0. A kind word
  // above 6000 is no tag's: with resync it is taken as a sign that the walk
  // is one byte out of step, and the tag is read again one byte further on
  // where a believable header stands there (a type tags have, its data
  // within the file), else the walk ends; without, the tag stays as it is.
  // Either way a warning says so. The walk ends, with a warning, at a header
  // cut short by the end of the file, before a header that holds only zeros
  // (no tag: padding, or a region the file never wrote) and before a size
  // word that would not move it forward. A file of more than kMaxTags tags
  // is refused (TFormatError).
  void WalkTags(bool resync);
  // The header of the tag at position, which the file holds whole.
  TTagEntry HeaderAt(int64_t position);
  // Forgets the table (a file found not to be FIFF).
  void ClearTags() { FTags.clear(); }
  // Takes the file: its name, whether it was compressed, and what its
  // decompression could not read, which goes before the walk's warnings.
  void TakeFile(const TFileStream& file);

  std::string FFileName;
  bool FCompressed = false;

 private:
  std::vector<TTagEntry> FTags;
  TWarnings FWarnings;
  TWarnings FFileWarnings;  // what the file's decompression could not read
};

}  // namespace quorvel
