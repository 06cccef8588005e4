/*
 * Splits a path at its last "/" into a folder part and a file name, so every cut made to a name
 * (its extension, its last characters) stays inside the file name and the folder part is joined
 * back unchanged. ShownPath escapes control bytes for messages. PlaceKey and SameFile identify a
 * file by its folder's device and inode plus its name, and fall back to the path's normalised text
 * when the folder cannot be stat'ed.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace quorvel {

std::string FileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPartOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::string folder = FolderPartOf(path);
  return folder.empty() ? std::string(".") : folder;
}

std::string ExtensionText(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.rfind('.');
  // With no dot the whole name comes back, so "data.v2/run" gives "run" and "data/run.fif" gives
  // ".fif".
  return dot == std::string::npos ? name : name.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.rfind('.');
  // The folder's own dots are never cut: "a.b/run.fif" gives "a.b/run".
  return FolderPartOf(path) + (dot == std::string::npos ? name : name.substr(0, dot));
}

std::string WithoutLastOfName(const std::string& path, size_t n) {
  const std::string name = FileNameOf(path);
  // With "out/run_01.mat" and n = 7 this gives "out/run"; an n at or beyond the name's length
  // leaves only "out/".
  return FolderPartOf(path) + name.substr(0, name.size() > n ? name.size() - n : 0);
}

std::string ShownPath(const std::string& path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // A line feed (byte 10) becomes "\x0a": the high nibble 0 picks '0' and the low nibble 10
    // picks 'a'.
    if (byte < 32 || byte == 127) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else if (c == '\\') {
      shown += "\\\\";
    } else {
      shown += c;
    }
  }
  return shown;
}

size_t TFileKeyHash::operator()(const TFileKey& key) const {
  size_t h = std::hash<std::string>{}(key.Name);
  for (const uint64_t part : {key.Device, key.Inode}) {
    // Mixes the device and then the inode into the name's hash, so keys that differ in any one
    // field usually hash apart.
    h ^= std::hash<uint64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

TFileKey PlaceKey(const std::string& path) {
  struct stat folder {};
  // Only the folder has to exist, so a file not yet written still gets a key that matches its
  // later self.
  if (stat(FolderOf(path).c_str(), &folder) == 0) return {folder.st_dev, folder.st_ino, FileNameOf(path)};
  return {0, 0, std::filesystem::path(path).lexically_normal().string()};
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // When both files exist, two hard links to one file compare equal here; otherwise the comparison
  // falls back to their places.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return PlaceKey(a) == PlaceKey(b);
}

}  // namespace quorvel
