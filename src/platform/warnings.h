#pragma once
// What is said about a file that is still used: a record of one kind of
// damage (where it was first and last found, and how often), not a line per
// damaged place. The readers add to a file's records as they go; the fronts
// say them, one line each. A kind found a million times costs the memory of
// one record and one line, whatever the file holds.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The kinds of damage, by the reader that finds them.
enum class TDamage {
  // The walk over a FIFF file's tags.
  WalkStopped,          // the walk ends before the end of the file
  UnknownKindKept,      // a kind no tag has, its data left unused
  UnknownKindResynced,  // a kind no tag has, the walk read on one byte further
  // The recording index.
  ShortRecord,   // a record tag shorter than its record (the subject names the record)
  ShortValue,    // a tag shorter than the value it gives (the subject names the value)
  ShortDate,     // a date tag shorter than a date
  HugeNameList,  // a bad-channel name list far larger than any
  UnmatchedEnd,  // a block end that ends no block open there
  CutSlices,     // MRI slices past the end of the file
  ShortSlices,   // MRI slices whose tags hold fewer bytes than their pixels
  LastBufferCut, // the last data buffer cut short by the end of the file
  LastTagCut,    // the last tag cut short by the end of the file
  // The conversion.
  NoMriVolume,   // MRI slices that form no volume
  // gzip-compressed inputs.
  GzipDamaged,   // damaged gzip data
  GzipTrailing,  // bytes after the gzip data
  // The MAT-file inspector.
  MatElementPastEnd,  // an element that runs past the end of the file
  MatElementShort,    // an array element shorter than the fields an array has
};

struct TWarning {
  TDamage Kind = TDamage::WalkStopped;
  // What was damaged, where one kind covers several things ("channel
  // information", "channel count"): places of one kind and subject are one
  // warning.
  std::string Subject;
  std::string File;  // the file's path as messages show it
  int64_t First = 0; // the byte of the first damaged place found
  int64_t Last = 0;  // the byte of the last
  int64_t Count = 1;
  std::string Text;  // what is said of the first place, after "FILE: "
};

// The text of a warning: "FILE: what was found". A place found once is said
// as it was found; a kind found more often is said once, with the count and
// the first and last byte.
std::string WarningText(const TWarning& warning);

// A file's warnings, in the order their kinds were first found.
class TWarnings {
 public:
  // One more damaged place at byte: a new record when it is the first of its
  // kind and subject, else counted in the record that has them.
  void Add(TDamage kind, const std::string& file, int64_t byte, std::string text, std::string_view subject = {});
  // The same, with the text made only for the first place of its kind: a
  // flood of damaged places costs no more than counting them.
  template <typename TMakeText>
    requires std::invocable<TMakeText&>
  void Add(TDamage kind, const std::string& file, int64_t byte, TMakeText&& makeText, std::string_view subject = {}) {
    if (TWarning* found = Find(kind, file, subject)) return Count(*found, byte, 1);
    FAll.push_back({kind, std::string(subject), file, byte, byte, 1, makeText()});
  }
  // Another file's records (the same file read another way): counted into
  // the records of the same kind, the others after them.
  void Append(const TWarnings& more);

  const std::vector<TWarning>& All() const { return FAll; }
  bool Empty() const { return FAll.empty(); }
  // Each warning's text, in order.
  std::vector<std::string> Texts() const;

 private:
  TWarning* Find(TDamage kind, const std::string& file, std::string_view subject);
  static void Count(TWarning& warning, int64_t last, int64_t more);

  std::vector<TWarning> FAll;
};

}  // namespace quorvel
