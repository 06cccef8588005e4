// The window as a module that the quorvel executable loads only when it opens
// the window, so that the command line starts without loading Qt.
#include "app/gui/window_main.h"

extern "C" __attribute__((visibility("default"))) int QuorvelRunWindow(int argc, char** argv) {
  return quorvel::RunWindow(argc, argv);
}
