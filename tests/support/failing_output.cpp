/*
 * Wraps a real output file and throws an I/O error at the chosen point of the chosen file. Create
 * counts files, and Write and Commit check the fault before passing through.
 */
#include "support/failing_output.h"

#include <cerrno>

#include "platform/error.h"

namespace quorvel::test {

void TFailingOutput::Create(const std::string& path) {
  FFile.Create(path);
  ++FFiles;
  FWrites = 0;
}

void TFailingOutput::Fail(const std::string& action) {
  const std::string path = FFile.Path();
  FFile.Abort();
  ThrowIoError(action, path, EIO);
}

void TFailingOutput::Write(const void* src, size_t n) {
  // The write counter only moves for a write fault on the failing file, because the increment sits
  // after the other checks.
  if (FFault == TFault::Write && Failing() && ++FWrites == FFailingWrite) Fail("write");
  FFile.Write(src, n);
}

void TFailingOutput::Commit() {
  if (FFault == TFault::Close && Failing()) Fail("close");
  // A rename fault reports its action as "create".
  if (FFault == TFault::Rename && Failing()) Fail("create");
  FFile.Commit();
}

}  // namespace quorvel::test
