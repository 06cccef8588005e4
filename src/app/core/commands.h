#pragma once
// TForm1's commands, written once against TWindowServices: the window, the
// command line and the tests run the same code.
#include <string>

#include "app/core/window_services.h"
#include "fiff/fiff.h"
#include "matfile/mat_writer.h"

namespace quorvel {

class TForm1Commands {
 public:
  TForm1Commands(TWindowServices& window, TForm2& form2) : Window(window), Form2(form2) {}

  // The convert button: asks for files and converts each by its extension.
  void ConvertFiles();
  // Replaces the log's content by the summary of a loaded FIFF file.
  void ShowSummary(TFiff& fiff);
  // Writes the MAT-files of a loaded FIFF file.
  void ConvertToMat(TFiff& fiff);

  TWindowServices& Window;
  TForm2& Form2;
};

}  // namespace quorvel
