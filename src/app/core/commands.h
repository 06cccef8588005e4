#pragma once
// TForm1's commands, written once against TWindowServices: the window, the
// command line and the tests run the same code.
#include <string>

#include "app/core/window_services.h"
#include "fiff/fiff.h"
#include "formats/dipole.h"
#include "matfile/mat_writer.h"

namespace quorvel {

// The text of path from its last "." on (the whole path when it holds none):
// the convert command picks a file's handler by how it begins.
std::string ExtensionText(const std::string& path);

class TForm1Commands {
 public:
  TForm1Commands(TWindowServices& window, TForm2& form2) : Window(window), Form2(form2) {}

  // The convert button: asks for files and converts each by its extension.
  void ConvertFiles();
  // Replaces the log's content by the summary of a loaded FIFF file.
  void ShowSummary(TFiff& fiff);
  // Writes the MAT-files of a loaded FIFF file.
  void ConvertToMat(TFiff& fiff);

  // Appends one line per dipole to the log.
  void ReportDipoles(TBdip& bdip);
  // Writes "binaryDP" into path's ".mat" sibling; nothing for an empty file.
  void ConvertBdip(TBdip& bdip, const std::string& path);
  // The mesh button: asks for a mesh file and writes its "_mesh.mat".
  void ConvertMesh();

  TWindowServices& Window;
  TForm2& Form2;

 private:
  // Handles one selected file by its extension; false when it is rejected and
  // so left out of the closing list.
  bool ConvertEntry(const std::string& path);
};

}  // namespace quorvel
