#pragma once
// The MAT-file inspector: checks a MAT-file's header, walks its top-level
// elements and describes each one as a compact line of numbers, so that the
// files the writer produces can be checked field by field. It reads Level 5
// files of either byte order from any writer, through one fixed-size window
// of the file: never the whole file, and no table that grows with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/warnings.h"

namespace quorvel {

class TMatInspector {
 public:
  TMatInspector();
  ~TMatInspector();
  TMatInspector(const TMatInspector&) = delete;
  TMatInspector& operator=(const TMatInspector&) = delete;

  // Opens the file for reading; throws TIoError when it cannot be opened.
  void OpenMatFile(const std::string& path);
  // Tests the header (version 0x0100 and a byte-order mark at bytes 124-127,
  // whatever the text before them) and walks the elements, counting them.
  // False for a header that is not a Level 5 one, and for an element that is
  // neither an array nor a compressed element, or whose size would not lead
  // forward within 32-bit offsets: the walk ends at that element, which is
  // still counted. Refusal() then says why.
  bool IsMatFile();
  // The number of elements the last IsMatFile counted.
  int64_t VariableCount() const { return FElementCount; }
  // The bytes of element i that the file holds, its tag included.
  int64_t ElementBytesInFile(int64_t i);
  int64_t FileSize() const { return FFileSize; }
  // The line of element i (0 <= i < VariableCount()), e.g.
  // "&00000080:.(29432)..6 ..8 12x306 .8 ChInform 9 . &00007380", or for a
  // compressed element (its data are not expanded)
  // "&00000080:15(1234) compressed &0000055A". An array's line shows only
  // the fields the element holds: one shorter than the fields of an array,
  // or cut by the end of the file, shows as many as it has (and a warning
  // says so). Throws std::out_of_range for any other i. Calls in increasing
  // order of i take linear time in all.
  std::string DescribeVariable(int64_t i);
  void CloseMatFile();

  // Reads at the position and advances it: a 32-bit integer in the file's
  // byte order (little-endian until IsMatFile has found a big-endian mark),
  // and n bytes as text keeping the characters 32 to 127. Bytes past the end
  // of the file read as zeros.
  int32_t ReadMatInt();
  std::string ReadMatText(int64_t n);

  // Why the last IsMatFile returned false.
  const std::string& Refusal() const { return FRefusal; }
  // What the walk and the lines described found damaged: an element that
  // runs past the end of the file, elements shorter than an array's fields.
  const TWarnings& Warnings() const { return FWarnings; }

 private:
  // A sub-element's tag: its data type and byte count.
  struct TSubTag {
    int32_t Type = 0;
    int32_t Bytes = 0;
    bool Packed = false;  // the small format: at most 4 data bytes, in the tag's second word
  };

  bool Refuse(const std::string& reason);
  bool TestHeader();
  int64_t StartOfElement(int64_t i);
  // Each appends what the element holds of its fields; false where it ends first.
  bool AppendArrayFields(std::string& line);
  bool AppendName(std::string& line);
  bool ReadSubTag(TSubTag& tag);
  // The next word of the element's fields, where the element holds it.
  bool ReadFieldWord(int32_t& word);
  void Read(void* dst, size_t n);
  void FillWindow(int64_t position);

  std::unique_ptr<TFileHandle> FFile;
  std::string FPath;
  int64_t FFileSize = 0;
  int64_t FFieldsEnd = 0;  // the end of the bytes the element described holds
  int64_t FPosition = 0;
  bool FBigEndian = false;
  // The bytes of the file from FWindowStart on (FWindowFilled of them).
  std::vector<uint8_t> FWindow;
  int64_t FWindowStart = 0;
  size_t FWindowFilled = 0;
  int64_t FElementCount = 0;
  // The element DescribeVariable last started from, so that the next one is
  // found by one jump instead of a walk from the first.
  int64_t FCursorIndex = 0;
  int64_t FCursorStart = 0;
  std::string FRefusal;
  TWarnings FWarnings;
};

// The inspection of the file at path, line by line as the log shows it: the
// verdict ("This is Mat-file" or "This is not Mat-file!"), then one line per
// element, all within four times the file's size and an allowance (a line
// beyond it is cut, ending in "..."). Gives what was found damaged. A file
// that is not a MAT-file is then refused (TRefusedError, saying why);
// TIoError when the file cannot be opened or read.
TWarnings InspectMatFile(const std::string& path, const std::function<void(const std::string&)>& addLine);

}  // namespace quorvel
