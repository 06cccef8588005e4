#pragma once
// The MAT-file writer: MATLAB Level 5 files, little-endian, uncompressed. It
// writes the 128-byte header, the fixed part of every element (its sizes from
// mat_element.h) and whole text and cell variables; the values of numeric
// arrays go through TMatArray. One output file at a time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matfile/mat_element.h"
#include "platform/clock.h"
#include "platform/output_file.h"

namespace quorvel {

class TMatArray;

class TMatWriter {
 public:
  // The values of an array are gathered in a buffer of this size and go out
  // whenever it is full.
  static constexpr size_t kBufferBytes = 3000000;

  // Writes real files.
  TMatWriter();
  // Writes through output (tests put in outputs that fail on purpose).
  explicit TMatWriter(std::unique_ptr<TOutputSink> output);
  ~TMatWriter();
  TMatWriter(const TMatWriter&) = delete;
  TMatWriter& operator=(const TMatWriter&) = delete;

  TOutputSink& Output() { return *FOutput; }

  // The 128-byte header: its text with the time of writing (and the run's
  // identifier when one is set), the version and the byte-order mark.
  void WriteHeader();
  // A 1 x length char variable holding text.
  void WriteText(const std::string& name, const std::string& text);
  // The same of a text made as it is written, so that none of it need be
  // held: text hands its pieces, in order, to the sink it is given, exactly
  // length characters in all.
  using TTextSink = std::function<void(std::string_view)>;
  using TTextPieces = std::function<void(const TTextSink&)>;
  void WriteText(const std::string& name, int32_t length, const TTextPieces& text);
  // How the texts of a cell array are stored.
  enum class TCellText {
    EightCharacters,  // padded with blanks or cut to 8 characters
    Whole,            // as they are
  };
  // A 1 x n cell array of char arrays.
  void WriteTextCells(const std::string& name, const std::vector<std::string>& texts, TCellText form);
  // The same, its texts made one at a time, so that none need be held.
  using TCellSource = std::function<std::string(size_t)>;
  void WriteTextCells(const std::string& name, size_t count, const TCellSource& cellAt, TCellText form);
  // The bytes WriteTextCells writes.
  static uint64_t TextCellsBytes(const std::string& name, const std::vector<std::string>& texts, TCellText form);
  static uint64_t TextCellsBytes(const std::string& name, size_t count, const TCellSource& cellAt, TCellText form);

  // Where the local time written into the header comes from: the system's
  // clock unless replaced by one that outlives the writer. The run's
  // identifier is taken from the same clock.
  void SetClock(const TClock& clock) { FClock = &clock; }
  const TClock& Clock() const { return *FClock; }
  // Written into every header after the time when not empty, so that the
  // files of one run can be told from those of another.
  void SetRunIdentifier(std::string identifier) { FRunIdentifier = std::move(identifier); }
  const std::string& RunIdentifier() const { return FRunIdentifier; }

 private:
  friend class TMatArray;

  // The element's tag, array flags, dimensions and name, for an element of
  // total bytes, and the tag of its data when it has dataBytes of values (a
  // cell array has none); throws TFormatError, naming the variable and the
  // file, for a negative dimension or a size beyond a 32-bit size word.
  void WriteElementStart(TMatClass cls, const TMatDims& dims, const std::string& name, uint64_t total,
                         std::optional<uint64_t> dataBytes = std::nullopt);
  void WriteTextElement(const std::string& name, const std::string& text);
  void WriteZeros(uint64_t n);
  [[noreturn]] void Refuse(const std::string& name, const std::string& why) const;

  const TClock* FClock = &TClock::System();
  std::string FRunIdentifier;
  std::unique_ptr<TOutputSink> FOutput;
  // Where array values are gathered (TMatArray); its pages are touched only
  // as far as values fill it.
  std::unique_ptr<uint8_t[]> FBuffer;
};

// One MAT-file from its creation to its commit: creates the file and writes
// the header; unless Commit is reached, the file is dropped when the scope ends.
class TMatFileScope {
 public:
  TMatFileScope(TMatWriter& writer, const std::string& path);
  void Commit() { FScope.Commit(); }

 private:
  TOutputScope FScope;
};

}  // namespace quorvel
