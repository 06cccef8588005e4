#include "platform/bounded_lines.h"

#include <limits>

namespace quorvel {

void TBoundedLines::Earn(int64_t bytes) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (bytes <= 0) return;
  const int64_t more = bytes > kMax / 4 ? kMax : 4 * bytes;
  FLeft = more > kMax - FLeft ? kMax : FLeft + more;
}

// A line begins only where there is room to end it, cut or not.
bool TBoundedLines::Begin() {
  if (!FBegun) {
    FBegun = true;
    FLeftOut = FLeft < kCutMark;
    FCutAny = FCutAny || FLeftOut;
  }
  return !FLeftOut && !FCut;
}

std::string TBoundedLines::Take(std::string_view piece) {
  if (!Begin()) return {};
  const auto size = static_cast<int64_t>(piece.size());
  // The room for a cut mark is kept, so that the line can still be ended.
  if (size + kCutMark <= FLeft) {
    FLeft -= size;
    return std::string(piece);
  }
  const int64_t kept = FLeft - kCutMark;
  FLeft -= kept + 3;
  FCut = FCutAny = true;
  return std::string(piece.substr(0, static_cast<size_t>(kept))) + "...";
}

bool TBoundedLines::TakeEnd() {
  const bool said = Begin() || FCut;
  if (said) --FLeft;
  FBegun = FLeftOut = FCut = false;
  return said;
}

}  // namespace quorvel
