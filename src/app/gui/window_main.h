#pragma once

namespace quorvel {

// Starts the application with its main window; returns when it is closed.
int RunWindow(int argc, char** argv);

}  // namespace quorvel
