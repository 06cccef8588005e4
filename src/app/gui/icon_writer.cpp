// quorvel-icon SIZE FILE.png: saves the program's icon at SIZE x SIZE pixels,
// for the desktop entry. The build runs it, so the desktop shows the icon the
// window draws.
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/gui/button_faces.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorvel-icon SIZE FILE.png\n";
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::cerr << "quorvel-icon: SIZE must be 16 to 1024, not " << argv[1] << "\n";
    return 2;
  }
  if (!quorvel::AppIconImage(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::cerr << "quorvel-icon: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
