#pragma once
// Parts of a path. A file's kind and its outputs' names come from its own
// name only: a "." in a folder's name never counts, and no cut of a name
// reaches into its folder.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel {

// The text after the last "/", the whole path when there is none.
std::string FileNameOf(const std::string& path);
// The path up to and including its last "/", empty when there is none.
std::string FolderPartOf(const std::string& path);
// The folder a path's file is in, as a path that can be opened: "." for a
// bare name.
std::string FolderOf(const std::string& path);
// The file name from its last "." on; the whole file name when it has none.
std::string ExtensionText(const std::string& path);
// The path without the extension of its file name (without everything from
// the name's last "."; the path itself when the name has no ".").
std::string WithoutExtension(const std::string& path);
// The path without the last n characters of its file name (the whole name
// when it is shorter): the folder is always kept.
std::string WithoutLastOfName(const std::string& path, size_t n);

// A path as it may be shown in a log line or a message: every byte below 32,
// and 127, as \xHH, and a backslash as \\, so a name holding a line feed or
// a terminal escape cannot break a line or drive the terminal.
std::string ShownPath(const std::string& path);

// Where a path puts a file, found without canonicalising it: the device and
// inode of its folder plus its name. When the folder cannot be found, the
// path's own text (made normal) stands for it, with device and inode 0, so
// two different paths never compare equal for want of a folder.
struct TFileKey {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  std::string Name;
  bool operator==(const TFileKey&) const = default;
};

struct TFileKeyHash {
  size_t operator()(const TFileKey& key) const;
};

TFileKey PlaceKey(const std::string& path);

// Whether two paths name the same file: the same device and inode when both
// exist, else the same place (the same folder and name).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace quorvel
