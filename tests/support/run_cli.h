#pragma once
// Runs the command line in-process, as `quorvel ARGS...`, for tests.
#include <string>
#include <vector>

namespace quorvel::test {

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

TRun RunQuorvel(std::vector<std::string> args, bool errIsTerminal = false);

}  // namespace quorvel::test
