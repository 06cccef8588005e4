#pragma once
// Parts of a path. A file's kind and its outputs' names come from its own
// name only: a "." in a folder's name never counts, and no cut of a name
// reaches into its folder.
#include <string>

namespace quorvel {

// The text after the last "/", the whole path when there is none.
std::string FileNameOf(const std::string& path);
// The path up to and including its last "/", empty when there is none.
std::string FolderPartOf(const std::string& path);
// The file name from its last "." on; the whole file name when it has none.
std::string ExtensionText(const std::string& path);
// The path without the extension of its file name (without everything from
// the name's last "."; the path itself when the name has no ".").
std::string WithoutExtension(const std::string& path);
// The path without the last n characters of its file name (the whole name
// when it is shorter): the folder is always kept.
std::string WithoutLastOfName(const std::string& path, size_t n);
// Whether two paths name the same file: the same inode when both exist, else
// the same path once made absolute and normal.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace quorvel
