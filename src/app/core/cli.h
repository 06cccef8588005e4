#pragma once
#include <iostream>

namespace quorvel {

// Runs `quorvel COMMAND ...`; returns the exit status: 0 all done, 1 some file
// failed, 2 usage error.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace quorvel
