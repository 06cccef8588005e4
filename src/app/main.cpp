// quorvel: the window without arguments, the command line with a command.
#include <unistd.h>

#include <iostream>

#include "app/core/cli.h"

#ifdef QUORVEL_WITH_GUI
#include "app/gui/window_main.h"
#endif

int main(int argc, char** argv) {
#ifdef QUORVEL_WITH_GUI
  if (argc == 1) return quorvel::RunWindow(argc, argv);
#endif
  return quorvel::RunCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
