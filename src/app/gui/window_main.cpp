#include "app/gui/window_main.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

#include "app/gui/main_window.h"
#include "platform/output_group.h"

namespace quorvel {

namespace {

// Without a display Qt would abort with a core dump; a server user is better
// told about the command line.
bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int RunWindow(int argc, char** argv) {
  if (!HasDisplay()) {
    std::cerr << "quorvel: no display to open the window on; the commands run without one.\n"
                 "Try 'quorvel --help' for the usage.\n";
    return 2;
  }
  // The window is a module with its own copy of the platform layer: the
  // window's conversions note their temporary files in this copy's table, so
  // the handler that removes them on SIGINT, SIGTERM and SIGHUP is the one
  // installed from here, in place of the program's, which sees another table.
  RemoveOutputsOnSignals();
  QApplication application(argc, argv);
  QApplication::setApplicationName("quorvel");
  TMainWindow window;
  window.show();
  return QApplication::exec();
}

}  // namespace quorvel
