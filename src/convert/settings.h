#pragma once
// The settings of a run: what a front (the window's buttons, the command
// line's options) hands to the commands and the conversion, in one record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The maximum output size: one of a fixed list of sizes in megabytes (a
// megabyte is 1,000,000 bytes here). The window's button and the command
// line's --max-size offer the same list.
class TMaxOutputSize {
 public:
  // The sizes a user chooses from, smallest first.
  static const std::vector<TMaxOutputSize>& Choices();
  // The size in force at start.
  static TMaxOutputSize Default();
  // The size a text names ("300"); none for a text that names none.
  static std::optional<TMaxOutputSize> Parse(const std::string& text);
  // A size of any number of bytes, for what splits by other sizes than a
  // user chooses (a test of the splitting of small files, say).
  static TMaxOutputSize OfBytes(int64_t bytes) { return TMaxOutputSize(bytes); }

  int64_t Bytes() const { return FBytes; }
  // "300".
  std::string Text() const { return std::to_string(FBytes / kMegabyte); }
  // The next size up and down the list, wrapping at its ends.
  TMaxOutputSize Larger() const;
  TMaxOutputSize Smaller() const;

  bool operator==(const TMaxOutputSize&) const = default;

 private:
  static constexpr int64_t kMegabyte = 1000000;
  explicit constexpr TMaxOutputSize(int64_t bytes) : FBytes(bytes) {}
  int64_t FBytes;
};

struct TSettings {
  TMaxOutputSize MaxSize = TMaxOutputSize::Default();
  // The folder outputs go into; empty: beside their input.
  std::string OutputFolder;
  // Every file the run was given, when they are known at its start: no
  // output may replace one of them, even one handled later.
  std::vector<std::string> Inputs;
  // Leave out what names or dates a person (the examinee, the measurement
  // dates), for outputs that are shared.
  bool NoSubject = false;
};

}  // namespace quorvel
