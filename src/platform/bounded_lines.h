#pragma once
// What a listing may say of a file: four times the bytes it has shown of the
// file, and an allowance. A listing earns room as it goes over the file's
// parts; a line that does not fit the room left is cut and ends in "...",
// and one for which not even that is left is not said. So whatever a
// damaged file holds, what is said of it stays within the output bound
// (platform/output_file.h), while the lines of a sound file, which never
// come near it, stay whole.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

class TBoundedLines {
 public:
  // What a listing may say beyond four times the bytes it shows.
  static constexpr int64_t kAllowance = 256 * 1024;

  explicit TBoundedLines(int64_t allowance = kAllowance) : FLeft(allowance) {}

  // Room for four times bytes more.
  void Earn(int64_t bytes);
  // The part of piece, the next piece of the current line, that may be
  // said: all of it, or a part ending in "..." where the room ends, then
  // nothing until the line ends.
  std::string Take(std::string_view piece);
  // Whether the end of the current line may be said (not for a line left
  // out whole); the next piece begins a new line.
  bool TakeEnd();
  // Whether some line was cut or left out.
  bool CutAny() const { return FCutAny; }

 private:
  // "..." and the line's end.
  static constexpr int64_t kCutMark = 4;

  bool Begin();

  int64_t FLeft;
  bool FBegun = false;
  bool FLeftOut = false;  // the current line is not said
  bool FCut = false;      // the current line was cut
  bool FCutAny = false;
};

}  // namespace quorvel
