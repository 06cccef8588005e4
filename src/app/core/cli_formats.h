#pragma once
// What the command line needs to know of the side formats.
#include <string>

#include "app/core/console_services.h"

namespace quorvel {

// Queues the ".mesh" files of the selection as the answers of the mesh
// command's own dialog, so each mesh entry converts the file it names.
void QueueMeshFiles(TConsoleServices& window);
// Why the convert command left path out of its closing list.
std::string RejectionReason(const std::string& path);

}  // namespace quorvel
