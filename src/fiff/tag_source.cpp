/*
 * Implements the tag table and the positioned big-endian reads declared in the header. WalkTags
 * fills the table from byte 0. It reads each 16-byte header through HeaderAt, steps on by header
 * plus size, and records a warning wherever it stops or resyncs. Later reads go by table index.
 * Tag turns indices outside the table into a zero entry, DataBytesInFile bounds a tag's size by
 * what the stream holds, and TagInt, TagFloat and TagText seek to the data and read only what is
 * there. TakeFile comes before WalkTags so that the decompression warnings head the walk's list.
 */
#include "fiff/tag_source.h"

#include <algorithm>

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "platform/endian.h"
#include "platform/error.h"
#include "platform/gzip_input.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// A kind word above this is taken as the walk being one byte out of step.
constexpr int32_t kResyncKind = 6000;
// ReadString filters the bytes it reads in pieces of this size.
constexpr int64_t kTextPiece = 64 * 1024;

// The entry Tag hands out for an index outside the table: every word zero, so its data position is
// 16 and its size 0.
const TTagEntry kEmptyEntry{};

}  // namespace

void CheckAddressable(const std::string& name, int64_t size) {
  if (size <= kMaxFiffFileSize) return;
  throw TFormatError("cannot read " + ShownPath(name) + ": the file has " + std::to_string(size) +
                     " bytes; FIFF files of 2,147,483,648 bytes or more cannot be addressed with 32-bit positions");
}

void CheckAddressable(const TFileStream& file) {
  // Decompressed content is tested on its origin's BeyondLimit flag first, which gets its own
  // message about gzip data; the size check below applies to either kind of stream.
  if (file.Decompressed() && file.Origin().BeyondLimit) {
    throw TFormatError("cannot read " + ShownPath(file.Path()) + ": its gzip data decompress to more than 2,147,483,647 bytes; FIFF files of 2,147,483,648 bytes or more cannot be addressed with 32-bit positions");
  }
  CheckAddressable(file.Path(), file.Size());
}

std::unique_ptr<TFileStream> OpenFiffInput(const std::string& path) {
  TGzipLimits limits;
  // One byte past the largest addressable size, so content that reaches the limit is more than a
  // FIFF file can hold, which CheckAddressable then reports.
  limits.MaxBytes = kMaxFiffFileSize + 1;
  return OpenInput(path, limits);
}

std::string TTagSource::ShownName() const { return ShownPath(FFileName); }

void TTagSource::TakeFile(const TFileStream& file) {
  FFileName = file.Path();
  FCompressed = file.Decompressed();
  // A plain file has no decompression warnings; the empty set replaces any left from an earlier
  // file.
  FFileWarnings = file.Decompressed() ? file.Origin().Warnings : TWarnings{};
}

const TTagEntry& TTagSource::Tag(int32_t i) const {
  // An index such as -1 or TagCount() gives the shared zero entry instead of reading past the
  // vector.
  if (i < 0 || i >= TagCount()) return kEmptyEntry;
  return FTags[static_cast<size_t>(i)];
}

TTagEntry TTagSource::HeaderAt(int64_t position) {
  Stream().SetPosition(position);
  TTagEntry e;
  // Reads the four words and leaves the stream just past the header; the narrowing of position to
  // 32 bits holds for positions a FIFF file can address.
  e.Position = static_cast<int32_t>(position);
  e.Kind = ReadInt();
  e.Type = ReadInt();
  e.Size = ReadInt();
  e.Next = ReadInt();
  return e;
}

void TTagSource::WalkTags(bool resync) {
  const int64_t size = Stream().Size();
  FTags.clear();
  // Each walk starts again from the decompression warnings, so repeated walks do not pile up
  // warnings.
  FWarnings = FFileWarnings;
  // A damaged file may say the same of a million tags: the name is made once,
  // and each text only for the first place of its kind.
  const std::string shown = ShownName();
  const auto stop = [&](int64_t at, const std::string& why) {
    FWarnings.Add(TDamage::WalkStopped, shown, at, "tags after byte " + std::to_string(at) + " are not read: " + why);
  };
  // A header believed: its type one that tags have, its data within the file.
  const auto plausible = [size](const TTagEntry& e) {
    // Summed in 64 bits so a size near the int32 limit cannot wrap; e.g. position 100 and size 50
    // in a 160-byte file give 166 > 160, not believed.
    return fifftype::IsKnown(e.Type) && e.Size >= 0 && int64_t{e.Position} + kTagHeaderBytes + e.Size <= size;
  };
  int64_t position = 0;
  while (position < size) {
    // E.g. a 1000-byte file at position 990 leaves 10 bytes, reported as 10 of its 16.
    if (size - position < kTagHeaderBytes) {
      stop(position, "the tag header there is cut short by the end of the file (" + std::to_string(size - position) +
                         " of its 16 bytes)");
      break;
    }
    TTagEntry e = HeaderAt(position);
    if (e.Kind > kResyncKind) {
      const auto odd = [&e] { return "the kind " + std::to_string(e.Kind) + ", which no tag has"; };
      const auto here = [&] { return "the tag header at byte " + std::to_string(position) + " has " + odd(); };
      if (!resync) {
        FWarnings.Add(TDamage::UnknownKindKept, shown, position, [&] {
          return here() + ": its " + std::to_string(e.Size) + " bytes of data are not used";
        });
      } else {
        // Taken as the walk being a byte out of step, but only where a
        // believable header stands one byte further on.
        const TTagEntry shifted = size - position - 1 >= kTagHeaderBytes ? HeaderAt(position + 1) : TTagEntry{};
        if (size - position - 1 < kTagHeaderBytes || !plausible(shifted)) {
          stop(position, "the tag header there has " + odd() + ", and one byte further on there is no tag either");
          break;
        }
        FWarnings.Add(TDamage::UnknownKindResynced, shown, position, [&] {
          return here() + ": the tags are read on one byte further, from byte " + std::to_string(position + 1);
        });
        // The shifted header replaces e, its Position included, so the next position below is
        // counted from the shifted start.
        e = shifted;
      }
    }
    // Tested after the resync, so a shifted header of zeros also ends the walk.
    if (e.Kind == 0 && e.Type == 0 && e.Size == 0 && e.Next == 0) {
      stop(e.Position, "the header there holds only zeros");
      break;
    }
    // E.g. a tag at 1000 with size 24 leads on to 1040; any size of -16 or less gives next <=
    // position, so the loop always moves forward or stops.
    const int64_t next = int64_t{e.Position} + e.Size + kTagHeaderBytes;
    if (next <= position) {
      stop(e.Position, "the tag there has the size " + std::to_string(e.Size) + ", which does not lead on to a next tag");
      break;
    }
    // Checked before the push: the table never exceeds kMaxTags, and one tag more fails the whole
    // read instead of cutting the table short.
    if (FTags.size() == kMaxTags) {
      throw TFormatError("cannot read " + ShownName() + ": it holds more than " + std::to_string(kMaxTags) +
                         " tags, far more than any recording");
    }
    FTags.push_back(e);
    position = next;
  }
}

int64_t TTagSource::DataBytesInFile(int32_t i) const {
  // A negative size word counts as 0; BytesInside then caps the count at what the stream holds
  // from the data position.
  return Stream().BytesInside(DataPosition(i), std::max<int32_t>(Tag(i).Size, 0));
}

void TTagSource::SeekData(int32_t i) { SetPosition(DataPosition(i)); }

void TTagSource::SeekTag(int32_t i, int32_t offset) { SetPosition(int64_t{Tag(i).Position} + offset); }

void TTagSource::SetPosition(int64_t position) { Stream().SetPosition(position); }

int64_t TTagSource::Position() const { return Stream().Position(); }

int64_t TTagSource::StreamSize() const { return Stream().Size(); }

int16_t TTagSource::ReadShort() {
  uint8_t b[2];
  Stream().Read(b, 2);
  return static_cast<int16_t>(LoadBE16(b));
}

int32_t TTagSource::ReadInt() {
  uint8_t b[4];
  Stream().Read(b, 4);
  return static_cast<int32_t>(LoadBE32(b));
}

double TTagSource::ReadFloat() {
  uint8_t b[4];
  Stream().Read(b, 4);
  return static_cast<double>(LoadBEFloat(b));
}

uint8_t TTagSource::ReadByte() { return Stream().ReadByte(); }

void TTagSource::ReadBytes(void* dst, size_t n) { Stream().Read(dst, n); }

std::string TTagSource::ReadString(int32_t n) {
  std::string text;
  // A zero or negative count reads nothing and leaves the position where it was.
  if (n <= 0) return text;
  // Bytes outside the file read as zeros and would all be dropped: only the
  // bytes the file holds are looked at, however large the count.
  TContentStream& stream = Stream();
  const int64_t start = stream.Position();
  // The reads begin at byte 0 at the earliest, even for a negative start.
  const int64_t first = std::max<int64_t>(start, 0);
  const int64_t inside = stream.BytesInside(start, n);
  // The buffer is at most one piece, so even a huge n allocates no more than 64 KiB.
  std::vector<uint8_t> piece(static_cast<size_t>(std::min(inside, kTextPiece)));
  for (int64_t done = 0; done < inside;) {
    const auto k = static_cast<size_t>(std::min(inside - done, kTextPiece));
    stream.SetPosition(first + done);
    stream.Read(piece.data(), k);
    AppendPrintable(text, piece.data(), k);
    done += static_cast<int64_t>(k);
  }
  // The position ends n bytes on, as though all were read; e.g. start 990 and n 100 in a 1000-byte
  // file read 10 bytes and leave the position at 1090.
  stream.SetPosition(start + n);
  return text;
}

std::optional<int32_t> TTagSource::TagInt(int32_t i) {
  // A tag short of 4 bytes, by its size word or by the end of the file, gives no value and leaves
  // the position unchanged.
  if (!TagHolds(i, 4)) return std::nullopt;
  SeekData(i);
  return ReadInt();
}

std::optional<double> TTagSource::TagFloat(int32_t i) {
  if (!TagHolds(i, 4)) return std::nullopt;
  SeekData(i);
  return ReadFloat();
}

std::string TTagSource::TagText(int32_t i) {
  // No check first: ReadString reads only bytes inside the file, and a negative size gives empty
  // text.
  SeekData(i);
  return ReadString(Tag(i).Size);
}

}  // namespace quorvel
