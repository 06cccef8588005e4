#pragma once
// The MAT-file inspector: checks a MAT-file's header, walks its top-level
// elements and describes each one as a compact line of numbers, so that the
// files the writer produces can be checked field by field. It reads only the
// element headers it looks at, never the whole file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"

namespace quorvel {

class TMatInspector {
 public:
  TMatInspector();
  ~TMatInspector();
  TMatInspector(const TMatInspector&) = delete;
  TMatInspector& operator=(const TMatInspector&) = delete;

  // Opens the file for reading; throws TIoError when it cannot be opened.
  void OpenMatFile(const std::string& path);
  // Tests the header and walks the elements, recording where each starts.
  // False for a header that is not a little-endian Level 5 one, and for an
  // element that is not an array (a compressed one, say) or whose size would
  // not lead forward within 32-bit offsets: the walk ends at that element,
  // which stays recorded. Refusal() then says why.
  bool IsMatFile();
  // The number of elements the last IsMatFile recorded.
  int64_t VariableCount() const { return static_cast<int64_t>(FElementPositions.size()); }
  // The line of element i (0 <= i < VariableCount()), e.g.
  // "&00000080:.(29432)..6 ..8 12x306 .8 ChInform 9 . &00007380".
  std::string DescribeVariable(int64_t i);
  void CloseMatFile();

  // Reads at the position and advances it: a little-endian 32-bit integer,
  // and n bytes as text keeping the characters 32 to 127. Bytes past the end
  // of the file read as zeros.
  int32_t ReadMatInt();
  std::string ReadMatText(int64_t n);

  // Why the last IsMatFile returned false.
  const std::string& Refusal() const { return FRefusal; }

 private:
  bool Refuse(const std::string& reason);
  void Read(void* dst, size_t n);

  std::unique_ptr<TFileHandle> FFile;
  int64_t FPosition = 0;
  // Where each top-level element starts, in file order.
  std::vector<int64_t> FElementPositions;
  std::string FRefusal;
};

// The inspection of the file at path, line by line as the log shows it: the
// verdict ("This is Mat-file" or "This is not Mat-file!"), then one line per
// element. Returns whether it is a MAT-file, and why not in refusal. Throws
// TIoError when the file cannot be opened or read.
bool InspectMatFile(const std::string& path, const std::function<void(const std::string&)>& addLine,
                    std::string* refusal = nullptr);

}  // namespace quorvel
