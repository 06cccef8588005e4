#pragma once
// The one error type of the project and its kinds. Every message names the
// file (or the text) it is about and the reason.
#include <stdexcept>
#include <string>
#include <utility>

namespace quorvel {

class TError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failing file operation: "cannot create /data/run1.mat: Permission denied".
class TIoError : public TError {
 public:
  using TError::TError;
};

// Decimal text that is not a number.
class TConvertError : public TError {
 public:
  using TError::TError;
};

// An input file whose content cannot be converted faithfully.
class TFormatError : public TError {
 public:
  using TError::TError;
};

// A file a command will not use, found before anything of it was written:
// the command reports it as refused, with the reason, and goes on with the
// next file.
class TRefusedError : public TError {
 public:
  TRefusedError(std::string file, const std::string& reason) : TError(reason), FFile(std::move(file)) {}
  // The file refused, as it was given.
  const std::string& File() const { return FFile; }

 private:
  std::string FFile;
};

// Throws an error of the same kind as e whose message is e's followed by
// addition (what became of the outputs, say); other exceptions go on as
// they are.
[[noreturn]] void RethrowWith(const std::exception& e, const std::string& addition);

// The operating system's text for errno value err.
std::string OsReason(int err);

// Throws TIoError "cannot <action> <path>: <OS reason of errno>", the path
// shown as ShownPath shows it.
[[noreturn]] void ThrowIoError(const std::string& action, const std::string& path, int err);

}  // namespace quorvel
