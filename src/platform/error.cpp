/*
 * Builds the project's error messages. An error can be raised again with text appended while
 * keeping its kind, and an errno value becomes an I/O error that names the path.
 */
#include "platform/error.h"

#include <cstring>

#include "platform/paths.h"

namespace quorvel {

void RethrowWith(const std::exception& e, const std::string& addition) {
  const std::string message = e.what() + addition;
  // Each kind is tested before TError, since every kind is also a TError; a refused error keeps
  // its file.
  if (const auto* refused = dynamic_cast<const TRefusedError*>(&e)) throw TRefusedError(refused->File(), message);
  if (dynamic_cast<const TFormatError*>(&e) != nullptr) throw TFormatError(message);
  if (dynamic_cast<const TConvertError*>(&e) != nullptr) throw TConvertError(message);
  if (dynamic_cast<const TIoError*>(&e) != nullptr) throw TIoError(message);
  if (dynamic_cast<const TError*>(&e) != nullptr) throw TError(message);
  throw;
}

std::string OsReason(int err) { return std::strerror(err); }

void ThrowIoError(const std::string& action, const std::string& path, int err) {
  throw TIoError("cannot " + action + " " + ShownPath(path) + ": " + OsReason(err));
}

}  // namespace quorvel
