#pragma once
// The manual page and the bash completion, made from what the program is
// made of: the command table (commands, options, their values, the files
// they take), the exit statuses and the conversion's table of steps (the
// variables of a MAT-file). The build writes them; nothing is kept by hand.
// The loaders' list of variables is made the same way and kept in the tree.
#include <string>

namespace quorvel {

// The manual page quorvel(1), in roff; it names the folders the loaders are
// installed in.
std::string ManualPage(const std::string& matlabFolder, const std::string& pythonFolder);

// The loaders' list of variables, made from the table of steps: a JSON
// object whose "variables" give each variable's name as written, its step,
// classes, place ("before", "raw", "after" the raw data), "part" ("repeated"
// or "own") and what --no-subject does ("keep", "leave out", "replace").
std::string VariablesJson();

// The bash completion script: commands, options, the values of options with
// choices, folders for options that take one, and files by the endings each
// command takes. It uses the bash-completion package's helpers.
std::string BashCompletion();

}  // namespace quorvel
