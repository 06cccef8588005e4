#pragma once
// The manual page and the bash completion, made from what the program is
// made of: the command table (commands, options, their values, the files
// they take), the exit statuses and the conversion's table of steps (the
// variables of a MAT-file). The build writes them; nothing is kept by hand.
#include <string>

namespace quorvel {

// The manual page quorvel(1), in roff; it names the folders the loaders are
// installed in.
std::string ManualPage(const std::string& matlabFolder, const std::string& pythonFolder);

// The bash completion script: commands, options, the values of options with
// choices, folders for options that take one, and files by the endings each
// command takes. It uses the bash-completion package's helpers.
std::string BashCompletion();

}  // namespace quorvel
