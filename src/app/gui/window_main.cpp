#include "app/gui/window_main.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

#include "app/gui/form1.h"
#include "app/gui/form3.h"
#include "matfile/mat_writer.h"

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
  QApplication application(argc, argv);
  QApplication::setApplicationName("quorvel");
  // Created in this order; the first is the main window, the others are never shown.
  TForm1 form1;
  TForm2 form2;
  TForm3 form3;
  form1.Form2 = &form2;
  (void)form3;
  form1.show();
  return QApplication::exec();
}

}  // namespace quorvel
