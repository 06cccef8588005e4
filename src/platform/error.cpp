#include "platform/error.h"

#include <cstring>

namespace quorvel {

std::string OsReason(int err) { return std::strerror(err); }

void ThrowIoError(const std::string& action, const std::string& path, int err) {
  throw TIoError("cannot " + action + " " + path + ": " + OsReason(err));
}

}  // namespace quorvel
