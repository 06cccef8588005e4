// Writes the manual page and the bash completion script at build time, and,
// asked to, the loaders' list of variables (kept in the tree, one copy for
// each loader):
//   quorvel_make_docs MANUAL_PAGE COMPLETION MATLAB_FOLDER PYTHON_FOLDER
//   quorvel_make_docs --variables FILE...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/core/command_docs.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::cerr << "quorvel_make_docs: cannot write " << temporary << "\n";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "quorvel_make_docs: cannot rename " << temporary << " to " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--variables") {
    const std::string json = quorvel::VariablesJson();
    for (int k = 2; k < argc; ++k) {
      if (!Write(argv[k], json)) return 1;
    }
    return 0;
  }
  if (argc != 5) {
    std::cerr << "usage: quorvel_make_docs MANUAL_PAGE COMPLETION MATLAB_FOLDER PYTHON_FOLDER\n"
                 "       quorvel_make_docs --variables FILE...\n";
    return 2;
  }
  const bool written = Write(argv[1], quorvel::ManualPage(argv[3], argv[4])) && Write(argv[2], quorvel::BashCompletion());
  return written ? 0 : 1;
}
