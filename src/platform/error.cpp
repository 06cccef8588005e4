#include "platform/error.h"

#include <cstring>

#include "platform/paths.h"

namespace quorvel {

std::string OsReason(int err) { return std::strerror(err); }

void ThrowIoError(const std::string& action, const std::string& path, int err) {
  throw TIoError("cannot " + action + " " + ShownPath(path) + ": " + OsReason(err));
}

}  // namespace quorvel
