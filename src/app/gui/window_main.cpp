// Placeholder until the main window is built: tells the user to use the
// command line.
#include "app/gui/window_main.h"

#include <iostream>

namespace quorvel {

int RunWindow(int, char**) {
  std::cerr << "quorvel: the window is not built yet; see quorvel --help\n";
  return 2;
}

}  // namespace quorvel
