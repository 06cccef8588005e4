#include "platform/paths.h"

#include <filesystem>
#include <system_error>

namespace quorvel {

std::string FileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPartOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtensionText(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.rfind('.');
  return FolderPartOf(path) + (dot == std::string::npos ? name : name.substr(0, dot));
}

std::string WithoutLastOfName(const std::string& path, size_t n) {
  const std::string name = FileNameOf(path);
  return FolderPartOf(path) + name.substr(0, name.size() > n ? name.size() - n : 0);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto normal = [](const std::string& p) {
    std::error_code e;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p, e), e);
  };
  return normal(a) == normal(b);
}

}  // namespace quorvel
