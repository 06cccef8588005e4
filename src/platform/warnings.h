#pragma once
// What is said about a file that is still used: a record of one kind of
// damage (where it was first and last found, and how often), not a line per
// damaged place. The readers add to a file's records as they go; the fronts
// say them, one line each.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// The kinds of damage, by the reader that finds them.
enum class TDamage {
  // The walk over a FIFF file's tags.
  WalkStopped,          // the walk ends before the end of the file
  UnknownKindKept,      // a kind no tag has, its data left unused
  UnknownKindResynced,  // a kind no tag has, the walk read on one byte further
  // The recording index.
  ShortRecord,   // a record tag shorter than its record
  ShortDate,     // a date tag shorter than a date
  HugeNameList,  // a bad-channel name list far larger than any
  CutSlices,     // MRI slices past the end of the file
  LastBufferCut, // the last data buffer cut short by the end of the file
  LastTagCut,    // the last tag cut short by the end of the file
  // The conversion.
  NoMriVolume,   // MRI slices that form no volume
  // gzip-compressed inputs.
  GzipDamaged,   // damaged gzip data
  GzipTrailing,  // bytes after the gzip data
};

struct TWarning {
  TDamage Kind = TDamage::WalkStopped;
  std::string File;  // the file's path as messages show it
  int64_t First = 0; // the byte of the first damaged place found
  int64_t Last = 0;  // the byte of the last
  int64_t Count = 1;
  std::string Text;  // what is said of the first place, after "FILE: "
};

// The text of a warning: "FILE: what was found".
std::string WarningText(const TWarning& warning);

// A file's warnings, in the order their kinds were first found.
class TWarnings {
 public:
  void Add(TDamage kind, const std::string& file, int64_t byte, std::string text);
  void Append(const TWarnings& more);

  const std::vector<TWarning>& All() const { return FAll; }
  bool Empty() const { return FAll.empty(); }
  // Each warning's text, in order.
  std::vector<std::string> Texts() const;

 private:
  std::vector<TWarning> FAll;
};

}  // namespace quorvel
