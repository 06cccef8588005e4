/*
 * Runs the command line in-process with "quorvel" as the program name and returns its status.
 * Standard output and error are captured as strings.
 */
#include "support/run_cli.h"

#include <sstream>

#include "app/core/cli.h"

namespace quorvel::test {

TRun RunQuorvel(std::vector<std::string> args, bool errIsTerminal) {
  args.insert(args.begin(), "quorvel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  TRun run;
  run.Status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, errIsTerminal);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

}  // namespace quorvel::test
