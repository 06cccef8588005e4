#pragma once
// A fresh folder per test, removed afterwards.
#include <string>

namespace quorvel::test {

class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// Names of the files in a folder, sorted.
std::string ListFolder(const std::string& path);

}  // namespace quorvel::test
