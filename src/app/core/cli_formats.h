#pragma once
// Command-line commands of the side formats, and what the convert command
// needs to know of them.
#include <iostream>
#include <string>
#include <vector>

#include "app/core/console_services.h"

namespace quorvel {

// `quorvel dipoles FILE...`: the dipole lines of each file.
int RunDipoles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `quorvel mesh FILE...`: the mesh conversion of each file.
int RunMesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Queues the ".mesh" files of the selection as the answers of the mesh
// command's own dialog, so each mesh entry converts the file it names.
void QueueMeshFiles(TConsoleServices& window);
// Why the convert command left path out of its closing list.
std::string RejectionReason(const std::string& path);

}  // namespace quorvel
