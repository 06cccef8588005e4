/*
 * Builds the fixed list of sizes once, from megabyte counts, and works by position in it: Parse
 * matches a text against each choice's Text, and Larger and Smaller step one entry, wrapping.
 */
#include "convert/settings.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kSizes[] = {20, 50, 100, 200, 300, 400};
constexpr int kDefaultSize = 300;

// Gives Choices().size() for a size the list lacks, such as one from OfBytes.
size_t IndexOf(const TMaxOutputSize& size) {
  const auto& choices = TMaxOutputSize::Choices();
  return static_cast<size_t>(std::find(choices.begin(), choices.end(), size) - choices.begin());
}

}  // namespace

const std::vector<TMaxOutputSize>& TMaxOutputSize::Choices() {
  static const std::vector<TMaxOutputSize> choices = [] {
    std::vector<TMaxOutputSize> sizes;
    for (const int megabytes : kSizes) sizes.push_back(TMaxOutputSize(megabytes * kMegabyte));
    return sizes;
  }();
  return choices;
}

TMaxOutputSize TMaxOutputSize::Default() { return TMaxOutputSize(kDefaultSize * kMegabyte); }

std::optional<TMaxOutputSize> TMaxOutputSize::Parse(const std::string& text) {
  for (const TMaxOutputSize& size : Choices()) {
    if (size.Text() == text) return size;
  }
  return std::nullopt;
}

TMaxOutputSize TMaxOutputSize::Larger() const {
  const auto& choices = Choices();
  return choices[(IndexOf(*this) + 1) % choices.size()];
}

TMaxOutputSize TMaxOutputSize::Smaller() const {
  const auto& choices = Choices();
  // Adding size first keeps the unsigned index from going below zero: from 20, (0 + 6 - 1) % 6 =
  // 5, giving 400.
  return choices[(IndexOf(*this) + choices.size() - 1) % choices.size()];
}

}  // namespace quorvel
