#include "app/gui/window_main.h"

#include <QApplication>

#include "app/gui/form1.h"
#include "app/gui/form3.h"
#include "matfile/mat_writer.h"

namespace quorvel {

int RunWindow(int argc, char** argv) {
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
