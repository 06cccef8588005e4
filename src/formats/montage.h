#pragma once
// TMontageFile: a montage file (".mtg"), recognised by its "MTG_" signature;
// nothing else of it is read.
#include <cstdint>
#include <string>

#include "platform/file_handle.h"

namespace quorvel {

class TMontageFile {
 public:
  static constexpr int64_t kMaxSize = 100000000;
  static constexpr const char* kSignature = "MTG_";

  // Accepts path when it holds ".mtg" (anywhere, case-sensitive), the file
  // has at most kMaxSize bytes and begins with "MTG_"; the file is opened
  // read-only, and only when its path passes. Throws TRefusedError with the
  // reason otherwise, and TIoError when it cannot be read.
  explicit TMontageFile(const std::string& path);

  const std::string& FileName() const { return FFile.Path(); }

  // The n bytes from offset, keeping only tab, line feed and 32..127; bytes
  // beyond the end of the file give nothing.
  std::string ReadText(int64_t offset, size_t n) const;

 private:
  // Opens the file once its path has passed.
  static const std::string& CheckedPath(const std::string& path);

  TFileHandle FFile;
};

}  // namespace quorvel
